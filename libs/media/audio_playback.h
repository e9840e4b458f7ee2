#pragma once

#include "libs/base/result.h"
#include "libs/media/appsrc_feeder.h"
#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"

#include <QObject>

#include <functional>

namespace kivora::media {

// Plays a track on an output: appsrc, conversion, and the output's sink element. The output can
// be changed while playing; the pipeline is rebuilt around the new sink, the track stays.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    using SinkFactory = std::function<GstElement *()>;

    // makeSink gives a new, unparented sink element for the current output.
    explicit AudioPlayback(SinkFactory makeSink, QObject *parent = nullptr);
    ~AudioPlayback() override;

    // Starts playing track (replacing any earlier one); fails when the output cannot open.
    Result<> play(const MediaStreamTrackPtr &track);
    void stop();
    // Rebuilds the pipeline on a sink from the factory, for a new output device.
    Result<> switchOutput();
    bool isPlaying() const { return track_ != nullptr; }

Q_SIGNALS:
    void failed(const QString &error);

private:
    Result<GstRef<GstElement>> buildPipeline();
    void stopPipeline(GstRef<GstElement> &pipeline);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    void usePipeline(GstRef<GstElement> pipeline);

    SinkFactory makeSink_;
    MediaStreamTrackPtr track_;
    AppSrcFeeder feeder_;
    GstRef<GstElement> pipeline_;
};

} // namespace kivora::media
