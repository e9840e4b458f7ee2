#pragma once

#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"
#include "libs/media/pipeline_strand.h"

#include <functional>
#include <memory>

typedef struct _GstAppSink GstAppSink;

namespace kivora::media {

// The capture pipeline behind a local track: source, conversion to 48 kHz mono, a level meter
// every 100 ms, and an appsink that hands each buffer to the track. Its state changes run on a
// strand, so a sound server that does not answer never holds up the caller.
class AudioCapture : public AudioTrackSource {
public:
    // Told on the main thread why the pipeline failed; never after the capture is gone.
    using FailureHandler = std::function<void(const QString &error)>;

    // source: a new, unparented element (a device's source, or a test tone). The track must
    // outlive the capture, which its ownership of the capture guarantees. Without a handler a
    // failure ends the track. strand: where the state changes run; a track's successive captures
    // share one, so the device is let go of before the next one opens.
    AudioCapture(GstElement *source, MediaStreamTrack *track, FailureHandler onFailure = {},
                 PipelineStrand strand = {});
    // Lets go of the track at once; the pipeline stops on the strand.
    ~AudioCapture() override;

    // Starts capturing. A failure, also of the start itself, and the first audio reach the track
    // as openFinished, or the failure handler.
    void start();

private:
    // What the pipeline's threads reach: the track, while this capture is its source.
    struct Link;
    static GstFlowReturn deliverSample(GstAppSink *sink, gpointer link);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer link);

    std::shared_ptr<Link> link_;
    GstRef<GstElement> pipeline_;
    PipelineStrand strand_;
};

} // namespace kivora::media
