#pragma once

#include "libs/base/result.h"
#include "libs/media/appsrc_feeder.h"
#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"
#include "libs/media/pipeline_strand.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace kivora::media {

// Plays a track on an output: appsrc, conversion, and the output's sink element. The output can
// be changed while playing; the pipeline is rebuilt around the new sink, the track stays. An output
// that fails while playing (a speaker unplugged before the list heard of it) gives way to the one
// the factory offers instead. State changes run on a strand of the playback's own: a sound server
// that does not answer never holds up the caller, and one pipeline stops before the next starts.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    // A new, unparented sink element for the current output; failedOutputs names the sound-server
    // devices that failed this playback, which the factory does not offer again. Null: no output.
    using SinkFactory = std::function<GstElement *(const QStringList &failedOutputs)>;

    explicit AudioPlayback(SinkFactory makeSink, QObject *parent = nullptr);
    ~AudioPlayback() override;

    // Starts playing track (replacing any earlier one); fails when there is no output to play on.
    // An output that then cannot open is handled as one that failed while playing.
    Result<> play(const MediaStreamTrackPtr &track);
    void stop();
    // Rebuilds the pipeline on a sink from the factory, for a new output device, or for the same one
    // opened anew (its sound server came back). Outputs that failed before are offered again.
    Result<> switchOutput();
    // The outputs are all gone: the pipeline stops and the track waits, not heard, for switchOutput to
    // open one. PulseAudio fails such a stream by itself; PipeWire leaves it waiting on no sink, as if
    // it played.
    void dropOutput();
    bool isPlaying() const { return track_ != nullptr; }
    // The sound-server name of the device playing, "" for a sink without one.
    QString outputName() const { return outputName_; }
    // A track is playing on an output; false when stopped or when no output could take it.
    bool isHeard() const { return track_ && pipeline_; }

Q_SIGNALS:
    // The output failed and no other could take over: the track is not heard.
    void failed(const QString &error);
    // The output failed and the audio moved to another one.
    void outputReplaced(const QString &failedOutput, const QString &output);
    // isHeard() changed.
    void heardChanged(bool heard);

private:
    // What the pipeline's threads reach: this playback, while it lives.
    struct Link;

    Result<GstRef<GstElement>> buildPipeline();
    // Lets go of a pipeline: its errors are no longer heard, and it stops on the strand.
    void stopPipeline(GstRef<GstElement> &pipeline);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer link);
    // On the main thread: an error of the pipeline whose bus is given.
    void onPipelineError(const GstRef<GstBus> &bus, const QString &error);

    // Makes pipeline the one playing (starting it), and stops the one before.
    void usePipeline(GstRef<GstElement> pipeline);
    void reportHeard();

    SinkFactory makeSink_;
    std::shared_ptr<Link> link_;
    PipelineStrand strand_;
    MediaStreamTrackPtr track_;
    AppSrcFeeder feeder_;
    GstRef<GstElement> pipeline_;
    QString outputName_;
    QStringList failedOutputs_;
    bool heard_ = false;
};

} // namespace kivora::media
