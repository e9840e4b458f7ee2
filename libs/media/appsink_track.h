#pragma once

#include "libs/media/media_stream.h"

#include <gst/app/gstappsink.h>

namespace kivora::media {

// appsink "new-sample" callback: hands each buffer to the MediaStreamTrack given as user data.
// Runs on the streaming thread.
inline GstFlowReturn deliverSampleToTrack(GstAppSink *sink, gpointer track) {
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    if (GstBuffer *buffer = gst_sample_get_buffer(sample))
        static_cast<MediaStreamTrack *>(track)->deliver(buffer);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace kivora::media
