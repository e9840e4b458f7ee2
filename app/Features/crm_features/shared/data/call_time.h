#pragma once

#include <QString>

#include <optional>

// The time texts of the call records: call times as the reporting server writes them, and durations as
// "h:m:s", "m:s" or plain seconds.
namespace call_time {

// The ISO 8601 copy of a call time ("2024-05-01T13:05:00.000", local, no zone). The server's patterns are
// tried first, leniently (text after the last field is ignored, values are not range-checked), then general
// ISO 8601 (a UTC or offset time is written in UTC with "Z"). None for none or the empty text; a text that
// reads as neither comes back unchanged.
std::optional<QString> toIso(const std::optional<QString> &callTime);

// Seconds of a duration text: "h:m:s" or "m:s" with decimal parts (a sign allowed), else the whole text as a
// decimal integer. None when a part, or the text, is not one.
std::optional<int> hmsToSeconds(const std::optional<QString> &duration);

// "hh:mm:ss", each at least two digits; hours are not capped.
QString secondsToHms(int seconds);

} // namespace call_time
