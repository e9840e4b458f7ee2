#pragma once

#include "libs/media/gst_ref.h"
#include "libs/media/media_stream.h"

#include <mutex>

namespace kivora::media {

// Feeds a track's buffers into an appsrc that belongs to another pipeline. The target can be
// swapped at any time while the track keeps pushing from its own thread.
class AppSrcFeeder : public AudioFrameSink {
public:
    void setTarget(GstElement *appsrc); // borrowed; nullptr drops audio
    void pushAudio(GstBuffer *buffer) override;

private:
    std::mutex mutex_;
    GstRef<GstElement> appsrc_;
};

// gst-launch text of a live appsrc for the tracks' raw format; "name=src" so it can be found.
extern const char *const kTrackAppSrc;

} // namespace kivora::media
