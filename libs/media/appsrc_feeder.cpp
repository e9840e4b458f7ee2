#include "libs/media/appsrc_feeder.h"

#include "libs/media/silent_buffer.h"

#include <gst/app/gstappsrc.h>

namespace kivora::media {

// Ten buffers of 10 ms bound the delay a stalled consumer can build up; older audio is dropped.
const char *const kTrackAppSrc =
    "appsrc name=src is-live=true do-timestamp=true format=time max-buffers=10 leaky-type=downstream "
    "caps=audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

void AppSrcFeeder::setTarget(GstElement *appsrc) {
    GstRef<GstElement> target = GstRef<GstElement>::share(appsrc);
    std::lock_guard lock(mutex_);
    std::swap(appsrc_, target);
}

void AppSrcFeeder::pushAudio(GstBuffer *buffer) {
    std::lock_guard lock(mutex_);
    if (!appsrc_)
        return;
    // A copy without timestamps: the appsrc stamps it with its own pipeline's clock.
    GstBuffer *copy = silenced_ ? silentBufferLike(buffer) : gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(appsrc_.get()), copy);
}

} // namespace kivora::media
