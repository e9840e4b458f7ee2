#pragma once

#include "libs/base/result.h"
#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"

namespace kivora::media {

// The capture pipeline behind a local track: source, conversion to 48 kHz mono, a level meter
// every 100 ms, and an appsink that hands each buffer to the track.
class AudioCapture : public AudioTrackSource {
public:
    // source: a new, unparented element (a device's source, or a test tone). The track must
    // outlive the capture, which its ownership of the capture guarantees.
    AudioCapture(GstElement *source, MediaStreamTrack *track);
    ~AudioCapture() override;

    // Starts capturing; fails when the pipeline cannot even start. Later failures and the first
    // audio reach the track as openFinished.
    Result<> start();

private:
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    MediaStreamTrack *track_;
    GstRef<GstElement> pipeline_;
};

} // namespace kivora::media
