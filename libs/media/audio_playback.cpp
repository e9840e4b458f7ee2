#include "libs/media/audio_playback.h"

#include "libs/media/gst_messages.h"

#include <mutex>

namespace kivora::media {

struct AudioPlayback::Link {
    std::mutex mutex;
    AudioPlayback *playback = nullptr; // null once the playback is gone; written on the main thread only

    static void release(gpointer data) { delete static_cast<std::shared_ptr<Link> *>(data); }

    // From any thread: an error of the pipeline whose bus is given, handed to the playback's thread.
    static void postError(const std::shared_ptr<Link> &link, GstBus *bus, const QString &error) {
        std::lock_guard lock(link->mutex);
        if (!link->playback)
            return;
        // The bus names the pipeline; its reference keeps that name from passing to a later one.
        QMetaObject::invokeMethod(
            link->playback,
            [link, error, failedBus = GstRef<GstBus>::share(bus)] {
                if (link->playback)
                    link->playback->onPipelineError(failedBus, error);
            },
            Qt::QueuedConnection);
    }
};

namespace {

// The sound-server device a sink element plays on; "" for one without a device.
QString deviceOf(GstElement *sink) {
    if (!sink || !g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "device"))
        return {};
    gchar *device = nullptr;
    g_object_get(sink, "device", &device, nullptr);
    const QString name = QString::fromUtf8(device);
    g_free(device);
    return name;
}

} // namespace

AudioPlayback::AudioPlayback(SinkFactory makeSink, QObject *parent)
    : QObject(parent), makeSink_(std::move(makeSink)), link_(std::make_shared<Link>()) {
    link_->playback = this;
}

AudioPlayback::~AudioPlayback() {
    // Going away is no news of what is heard.
    blockSignals(true);
    {
        std::lock_guard lock(link_->mutex);
        link_->playback = nullptr;
    }
    stop();
}

Result<> AudioPlayback::play(const MediaStreamTrackPtr &track) {
    stop();
    failedOutputs_.clear();
    Result<GstRef<GstElement>> pipeline = buildPipeline();
    if (!pipeline)
        return Failure(pipeline.error());
    track_ = track;
    usePipeline(std::move(pipeline).value());
    track_->addSink(&feeder_);
    reportHeard();
    return {};
}

void AudioPlayback::stop() {
    if (track_) {
        track_->removeSink(&feeder_);
        track_.reset();
    }
    usePipeline({});
    reportHeard();
}

Result<> AudioPlayback::switchOutput() {
    if (!track_)
        return {};
    // A new choice of output: what failed before may be back.
    failedOutputs_.clear();
    Result<GstRef<GstElement>> pipeline = buildPipeline();
    if (!pipeline)
        return Failure(pipeline.error());
    usePipeline(std::move(pipeline).value());
    return {};
}

void AudioPlayback::dropOutput() {
    if (pipeline_)
        usePipeline({});
}

void AudioPlayback::usePipeline(GstRef<GstElement> pipeline) {
    GstElement *appsrc = pipeline ? gst_bin_get_by_name(GST_BIN(pipeline.get()), "src") : nullptr;
    feeder_.setTarget(appsrc);
    if (appsrc)
        gst_object_unref(appsrc);
    GstElement *sink = pipeline ? gst_bin_get_by_name(GST_BIN(pipeline.get()), "output") : nullptr;
    outputName_ = deviceOf(sink);
    if (sink)
        gst_object_unref(sink);
    std::swap(pipeline_, pipeline);
    stopPipeline(pipeline);
    if (pipeline_) {
        auto starting = std::make_shared<GstRef<GstElement>>(GstRef<GstElement>::share(pipeline_.get()));
        strand_.post([starting, link = link_] {
            if (gst_element_set_state(starting->get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
                return;
            GstBus *bus = gst_element_get_bus(starting->get());
            Link::postError(link, bus, QStringLiteral("the audio output could not be opened"));
            gst_object_unref(bus);
        });
    }
    if (track_)
        reportHeard();
}

void AudioPlayback::reportHeard() {
    if (isHeard() == heard_)
        return;
    heard_ = isHeard();
    Q_EMIT heardChanged(heard_);
}

Result<GstRef<GstElement>> AudioPlayback::buildPipeline() {
    GError *parseError = nullptr;
    const QByteArray description = QByteArray(kTrackAppSrc) + " ! audioconvert ! audioresample ! volume name=volume";
    auto pipeline = GstRef<GstElement>::adopt(
        GST_ELEMENT(gst_object_ref_sink(gst_parse_launch(description.constData(), &parseError))));
    if (parseError) {
        const QString why = QString::fromUtf8(parseError->message);
        g_clear_error(&parseError);
        return Failure(why);
    }
    GstElement *sink = makeSink_(failedOutputs_);
    if (!sink)
        return Failure(QStringLiteral("no audio output available"));
    gst_object_set_name(GST_OBJECT(sink), "output");
    // The audio arrives paced by its source (a jitter buffer or a capture device), so the sink
    // plays it as it comes instead of scheduling it against a clock.
    g_object_set(sink, "sync", FALSE, nullptr);
    GstElement *volume = gst_bin_get_by_name(GST_BIN(pipeline.get()), "volume");
    gst_bin_add(GST_BIN(pipeline.get()), sink);
    const bool linked = gst_element_link(volume, sink);
    gst_object_unref(volume);
    if (!linked)
        return Failure(QStringLiteral("the audio output does not take raw audio"));
    GstBus *bus = gst_element_get_bus(pipeline.get());
    gst_bus_set_sync_handler(bus, &AudioPlayback::onBusMessage, new std::shared_ptr<Link>(link_), &Link::release);
    gst_object_unref(bus);
    return pipeline;
}

void AudioPlayback::stopPipeline(GstRef<GstElement> &pipeline) {
    if (!pipeline)
        return;
    // Its errors may still come while it stops; they name its bus, which is no longer the current one.
    // Stopping may wait for the sound server: the strand holds the pipeline until it is done.
    strand_.post([stopping = std::make_shared<GstRef<GstElement>>(std::move(pipeline))] {
        gst_element_set_state(stopping->get(), GST_STATE_NULL);
    });
}

GstBusSyncReply AudioPlayback::onBusMessage(GstBus *bus, GstMessage *message, gpointer link) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        Link::postError(*static_cast<std::shared_ptr<Link> *>(link), bus, errorText(message));
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void AudioPlayback::onPipelineError(const GstRef<GstBus> &bus, const QString &error) {
    if (!pipeline_)
        return;
    GstBus *current = gst_element_get_bus(pipeline_.get());
    const bool ours = current == bus.get();
    gst_object_unref(current);
    if (!ours)
        return; // a pipeline already replaced
    const QString failedOutput = outputName_;
    if (!failedOutput.isEmpty() && !failedOutputs_.contains(failedOutput)) {
        failedOutputs_ << failedOutput;
        Result<GstRef<GstElement>> pipeline = buildPipeline();
        if (pipeline) {
            usePipeline(std::move(pipeline).value());
            qWarning("[AudioPlayback] Output %s failed (%s); playing on %s", qPrintable(failedOutput),
                     qPrintable(error), qPrintable(outputName_));
            Q_EMIT outputReplaced(failedOutput, outputName_);
            return;
        }
        usePipeline({});
        Q_EMIT failed(QStringLiteral("%1; no other output: %2").arg(error, pipeline.error()));
        return;
    }
    usePipeline({});
    Q_EMIT failed(error);
}

} // namespace kivora::media
