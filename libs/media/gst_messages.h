#pragma once

#include <gst/gst.h>

#include <QString>

#include <optional>

namespace kivora::media {

// The text of an error message, with the element that raised it.
QString errorText(GstMessage *message);

// The RMS level of a "level" element message scaled to 0..1 (-60 dB and below read as 0).
std::optional<double> levelFromMessage(GstMessage *message);

} // namespace kivora::media
