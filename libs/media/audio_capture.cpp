#include "libs/media/audio_capture.h"

#include "libs/media/gst_messages.h"

#include <gst/app/gstappsink.h>

#include <mutex>

namespace kivora::media {

struct AudioCapture::Link {
    std::mutex mutex;
    MediaStreamTrack *track; // null once the capture is gone; written on the main thread only
    FailureHandler onFailure;

    // From any thread: runs action on the main thread while the capture still feeds the track.
    template <typename Action>
    static void postToTrack(const std::shared_ptr<Link> &link, Action action) {
        std::lock_guard lock(link->mutex);
        if (!link->track)
            return;
        QMetaObject::invokeMethod(
            link->track,
            [link, action = std::move(action)] {
                if (link->track)
                    action(*link);
            },
            Qt::QueuedConnection);
    }

    // On the main thread.
    void fail(const QString &error) {
        if (onFailure) {
            // The handler may replace this capture: it runs from a copy.
            const FailureHandler handler = onFailure;
            return handler(error);
        }
        MediaStreamTrack *ended = track;
        ended->reportFailure(error);
        ended->stop();
    }
};

namespace {

// Callback data that keeps the link alive as long as GStreamer holds the callback.
template <typename Link>
gpointer holdLink(const std::shared_ptr<Link> &link) {
    return new std::shared_ptr<Link>(link);
}
template <typename Link>
void releaseLink(gpointer data) {
    delete static_cast<std::shared_ptr<Link> *>(data);
}
template <typename Link>
const std::shared_ptr<Link> &linkOf(gpointer data) {
    return *static_cast<std::shared_ptr<Link> *>(data);
}

} // namespace

GstFlowReturn AudioCapture::deliverSample(GstAppSink *sink, gpointer data) {
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    if (GstBuffer *buffer = gst_sample_get_buffer(sample)) {
        const std::shared_ptr<Link> &link = linkOf<Link>(data);
        std::lock_guard lock(link->mutex);
        if (link->track)
            link->track->deliver(buffer);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstBusSyncReply AudioCapture::onBusMessage(GstBus *, GstMessage *message, gpointer data) {
    const std::shared_ptr<Link> &link = linkOf<Link>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        const QString text = errorText(message);
        Link::postToTrack(link, [text](Link &target) { target.fail(text); });
    } else if (const auto level = levelFromMessage(message)) {
        const double value = *level;
        Link::postToTrack(link, [value](Link &target) { target.track->publishLevel(value); });
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

AudioCapture::AudioCapture(GstElement *source, MediaStreamTrack *track, FailureHandler onFailure, PipelineStrand strand)
    : link_(std::make_shared<Link>()), strand_(std::move(strand)) {
    link_->track = track;
    link_->onFailure = std::move(onFailure);
    pipeline_ = GstRef<GstElement>::adopt(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("capture"))));
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    GstElement *level = gst_element_factory_make("level", "level");
    GstElement *sink = gst_element_factory_make("appsink", nullptr);

    GstCaps *rawCaps = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
    g_object_set(caps, "caps", rawCaps, nullptr);
    gst_caps_unref(rawCaps);
    g_object_set(level, "interval", guint64(100 * GST_MSECOND), "post-messages", TRUE, nullptr);
    g_object_set(sink, "sync", FALSE, "max-buffers", 5u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = deliverSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, holdLink(link_), releaseLink<Link>);

    gst_bin_add_many(GST_BIN(pipeline_.get()), source, convert, resample, caps, level, sink, nullptr);
    gst_element_link_many(source, convert, resample, caps, level, sink, nullptr);
    // A source that fails to open (a microphone unplugged a moment ago) sends end-of-stream before any
    // format or segment. The level meter reports its last period at end-of-stream and, without a rate
    // or a time segment, fails three assertions doing it; there is no period to report then.
    GstPad *levelInput = gst_element_get_static_pad(level, "sink");
    gst_pad_add_probe(
        levelInput, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad *pad, GstPadProbeInfo *info, gpointer) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS)
                return GST_PAD_PROBE_OK;
            GstEvent *segment = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
            const bool started = segment && gst_pad_has_current_caps(pad);
            if (segment)
                gst_event_unref(segment);
            return started ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
        },
        nullptr, nullptr);
    gst_object_unref(levelInput);

    GstBus *bus = gst_element_get_bus(pipeline_.get());
    gst_bus_set_sync_handler(bus, &AudioCapture::onBusMessage, holdLink(link_), releaseLink<Link>);
    gst_object_unref(bus);
}

AudioCapture::~AudioCapture() {
    {
        std::lock_guard lock(link_->mutex);
        link_->track = nullptr;
    }
    // Stopping may wait for the sound server: the strand holds the pipeline until it is done.
    strand_.post([pipeline = std::make_shared<GstRef<GstElement>>(std::move(pipeline_))] {
        gst_element_set_state(pipeline->get(), GST_STATE_NULL);
    });
}

void AudioCapture::start() {
    auto pipeline = std::make_shared<GstRef<GstElement>>(GstRef<GstElement>::share(pipeline_.get()));
    strand_.post([pipeline, link = link_] {
        // The bus normally carries the reason; this text is the fallback.
        if (gst_element_set_state(pipeline->get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            Link::postToTrack(
                link, [](Link &target) { target.fail(QStringLiteral("the audio source could not be opened")); });
    });
}

} // namespace kivora::media
