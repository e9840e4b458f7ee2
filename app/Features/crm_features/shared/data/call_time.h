#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The time texts of the call records: call times as the reporting server writes them, and durations as
// "h:m:s", "m:s" or plain seconds.
namespace call_time {

// The ISO 8601 copy of a call time ("2024-05-01T13:05:00.000", the server's wall clock, no zone). The server's
// patterns are tried first, leniently (text after the last field is ignored, values out of range roll over),
// then general ISO 8601 (a UTC or offset time is written in UTC with "Z"). None for none or the empty text; a
// text that reads as neither comes back unchanged.
std::optional<QString> toIso(const std::optional<QString> &callTime);

// An ISO 8601 date and time ("T" or a blank between them), or a date alone.
struct IsoTime {
    // Without a zone, the wall-clock time the text shows, held in UTC: read as a local time it would be
    // invalid in a daylight-saving gap (where the clocks go forward at midnight, 00:30 never happens).
    // With "Z" or an offset, that moment.
    QDateTime time;
    bool zoned = false;
};
std::optional<IsoTime> readIso(const QString &text);

// The wall clock at a moment in this computer's zone, held in UTC like a zoneless IsoTime.
QDateTime localWallClock(const QDateTime &moment);
// The moment a wall-clock time held so names in this computer's zone; one in a daylight-saving gap names the
// moment the clocks skipped to plus what it lies past the gap's start, as a clock left running would, and one in
// the hour the clocks show twice names its first pass.
QDateTime momentOfLocalWallClock(const QDateTime &wallClock);

// Seconds of a duration text: "h:m:s" or "m:s" with decimal parts (a sign allowed), else the whole text as a
// decimal integer. None when a part, or the text, is not one.
std::optional<int> hmsToSeconds(const std::optional<QString> &duration);

// "hh:mm:ss", each at least two digits; hours are not capped.
QString secondsToHms(int seconds);

} // namespace call_time
