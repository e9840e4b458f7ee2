#pragma once

#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"

#include <atomic>
#include <mutex>

namespace kivora::media {

// Feeds a track's buffers into an appsrc that belongs to another pipeline. The target can be
// swapped at any time while the track keeps pushing from its own thread.
class AppSrcFeeder : public AudioFrameSink {
public:
    void setTarget(GstElement *appsrc); // borrowed; nullptr drops audio
    // Silenced, it feeds zeroed audio of the same timing: the stream goes on, the sound does not.
    void setSilenced(bool silenced) { silenced_ = silenced; }
    bool isSilenced() const { return silenced_; }
    void pushAudio(GstBuffer *buffer) override;

private:
    std::atomic<bool> silenced_{false};
    std::mutex mutex_;
    GstRef<GstElement> appsrc_;
};

// gst-launch text of a live appsrc for the tracks' raw format; "name=src" so it can be found.
extern const char *const kTrackAppSrc;

} // namespace kivora::media
