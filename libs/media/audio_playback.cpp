#include "libs/media/audio_playback.h"

#include "libs/media/gst_messages.h"

namespace kivora::media {

AudioPlayback::AudioPlayback(SinkFactory makeSink, QObject *parent) : QObject(parent), makeSink_(std::move(makeSink)) {}

AudioPlayback::~AudioPlayback() { stop(); }

Result<> AudioPlayback::play(const MediaStreamTrackPtr &track) {
    stop();
    Result<GstRef<GstElement>> pipeline = buildPipeline();
    if (!pipeline)
        return Failure(pipeline.error());
    usePipeline(std::move(pipeline).value());
    track_ = track;
    track_->addSink(&feeder_);
    return {};
}

void AudioPlayback::stop() {
    if (track_) {
        track_->removeSink(&feeder_);
        track_.reset();
    }
    usePipeline({});
}

Result<> AudioPlayback::switchOutput() {
    if (!track_)
        return {};
    Result<GstRef<GstElement>> pipeline = buildPipeline();
    if (!pipeline)
        return Failure(pipeline.error());
    usePipeline(std::move(pipeline).value());
    return {};
}

void AudioPlayback::usePipeline(GstRef<GstElement> pipeline) {
    GstElement *appsrc = pipeline ? gst_bin_get_by_name(GST_BIN(pipeline.get()), "src") : nullptr;
    feeder_.setTarget(appsrc);
    if (appsrc)
        gst_object_unref(appsrc);
    std::swap(pipeline_, pipeline);
    stopPipeline(pipeline);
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
    GstElement *sink = makeSink_();
    if (!sink)
        return Failure(QStringLiteral("no audio output available"));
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
    gst_bus_set_sync_handler(bus, &AudioPlayback::onBusMessage, this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stopPipeline(pipeline);
        return Failure(QStringLiteral("the audio output could not be opened"));
    }
    return pipeline;
}

void AudioPlayback::stopPipeline(GstRef<GstElement> &pipeline) {
    if (!pipeline)
        return;
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline.get());
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    pipeline.reset();
}

GstBusSyncReply AudioPlayback::onBusMessage(GstBus *, GstMessage *message, gpointer self) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        auto *playback = static_cast<AudioPlayback *>(self);
        const QString text = errorText(message);
        QMetaObject::invokeMethod(
            playback, [playback, text] { Q_EMIT playback->failed(text); }, Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace kivora::media
