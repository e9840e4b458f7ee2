#pragma once

#include "libs/base/result.h"
#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"

#include <functional>
#include <memory>

namespace kivora::media {

// The capture pipeline behind a local track: source, conversion to 48 kHz mono, a level meter
// every 100 ms, and an appsink that hands each buffer to the track.
class AudioCapture : public AudioTrackSource {
public:
    // Told on the main thread why the pipeline failed; never after the capture is gone.
    using FailureHandler = std::function<void(const QString &error)>;

    // source: a new, unparented element (a device's source, or a test tone). The track must
    // outlive the capture, which its ownership of the capture guarantees. Without a handler a
    // failure ends the track.
    AudioCapture(GstElement *source, MediaStreamTrack *track, FailureHandler onFailure = {});
    ~AudioCapture() override;

    // Starts capturing; fails when the pipeline cannot even start. Later failures and the first
    // audio reach the track as openFinished.
    Result<> start();

private:
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    MediaStreamTrack *track_;
    FailureHandler onFailure_;
    // Errors reach the main thread as queued calls: one from a capture already replaced is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GstRef<GstElement> pipeline_;
};

} // namespace kivora::media
