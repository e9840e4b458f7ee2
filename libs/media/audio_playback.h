#pragma once

#include "libs/base/result.h"
#include "libs/media/appsrc_feeder.h"
#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace kivora::media {

// Plays a track on an output: appsrc, conversion, and the output's sink element. The output can
// be changed while playing; the pipeline is rebuilt around the new sink, the track stays. An output
// that fails while playing (a speaker unplugged before the list heard of it) gives way to the one
// the factory offers instead.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    // A new, unparented sink element for the current output; failedOutputs names the sound-server
    // devices that failed this playback, which the factory does not offer again. Null: no output.
    using SinkFactory = std::function<GstElement *(const QStringList &failedOutputs)>;

    explicit AudioPlayback(SinkFactory makeSink, QObject *parent = nullptr);
    ~AudioPlayback() override;

    // Starts playing track (replacing any earlier one); fails when the output cannot open.
    Result<> play(const MediaStreamTrackPtr &track);
    void stop();
    // Rebuilds the pipeline on a sink from the factory, for a new output device.
    Result<> switchOutput();
    bool isPlaying() const { return track_ != nullptr; }
    // The sound-server name of the device playing, "" for a sink without one.
    QString outputName() const { return outputName_; }
    // A track is playing on an output that opened; false when stopped or when no output could take it.
    bool isHeard() const { return track_ && pipeline_; }

Q_SIGNALS:
    // The output failed and no other could take over: the track is not heard.
    void failed(const QString &error);
    // The output failed and the audio moved to another one.
    void outputReplaced(const QString &failedOutput, const QString &output);
    // isHeard() changed.
    void heardChanged(bool heard);

private:
    Result<GstRef<GstElement>> buildPipeline();
    void stopPipeline(GstRef<GstElement> &pipeline);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);
    // On the main thread: an error of the pipeline whose bus is given.
    void onPipelineError(const GstRef<GstBus> &bus, const QString &error);

    void usePipeline(GstRef<GstElement> pipeline);
    void reportHeard();

    SinkFactory makeSink_;
    MediaStreamTrackPtr track_;
    AppSrcFeeder feeder_;
    GstRef<GstElement> pipeline_;
    QString outputName_;
    QStringList failedOutputs_;
    bool heard_ = false;
};

} // namespace kivora::media
