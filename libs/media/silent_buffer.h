#pragma once

#include <gst/gst.h>

namespace kivora::media {

// A buffer of the same size and timing as `buffer`, all zero: digital silence in its place.
inline GstBuffer *silentBufferLike(GstBuffer *buffer) {
    const gsize size = gst_buffer_get_size(buffer);
    GstBuffer *silence = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_memset(silence, 0, 0, size);
    gst_buffer_copy_into(silence, buffer, GST_BUFFER_COPY_METADATA, 0, -1);
    return silence;
}

} // namespace kivora::media
