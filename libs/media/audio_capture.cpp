#include "libs/media/audio_capture.h"

#include "libs/media/appsink_track.h"
#include "libs/media/gst_messages.h"

#include <gst/app/gstappsink.h>

namespace kivora::media {

AudioCapture::AudioCapture(GstElement *source, MediaStreamTrack *track, FailureHandler onFailure)
    : track_(track), onFailure_(std::move(onFailure)) {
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
    callbacks.new_sample = deliverSampleToTrack;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, track_, nullptr);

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
    gst_bus_set_sync_handler(bus, &AudioCapture::onBusMessage, this, nullptr);
    gst_object_unref(bus);
}

AudioCapture::~AudioCapture() {
    // NULL joins the streaming threads, so no callback can reach the track afterwards.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline_.get());
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

Result<> AudioCapture::start() {
    // The bus normally carries the reason; this text is the fallback.
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return Failure(QStringLiteral("the audio source could not be opened"));
    return {};
}

GstBusSyncReply AudioCapture::onBusMessage(GstBus *, GstMessage *message, gpointer self) {
    auto *capture = static_cast<AudioCapture *>(self);
    MediaStreamTrack *track = capture->track_;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        const QString text = errorText(message);
        QMetaObject::invokeMethod(
            track,
            [capture, track, text, alive = std::weak_ptr<bool>(capture->alive_)] {
                if (alive.expired())
                    return;
                if (capture->onFailure_) {
                    // The handler may replace this capture: it runs from a copy.
                    const FailureHandler handler = capture->onFailure_;
                    return handler(text);
                }
                track->reportFailure(text);
                track->stop();
            },
            Qt::QueuedConnection);
    } else if (const auto level = levelFromMessage(message)) {
        const double value = *level;
        QMetaObject::invokeMethod(
            track, [track, value] { track->publishLevel(value); }, Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace kivora::media
