#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The texts the compact call-list rows show their calls with; "now" is passed in.
namespace compact_format {

// "1h 2m", "1m 5s", "42s"; "0s" for none or empty; a text that is not "[h:]m:s" unchanged.
QString hmsPretty(const std::optional<QString> &duration);
// "3d", "5h", "12m", "now" (also for a time ahead); empty for none or an unreadable time.
QString relativeTime(const std::optional<QString> &iso, const QDateTime &now);
// "Today", "Yesterday", the weekday, or the date in longDatePattern after six days; empty when unreadable.
QString dayLabel(const std::optional<QString> &iso, const QDateTime &now, const QString &longDatePattern);
// "09:05 AM"; empty for none; an unreadable text unchanged.
QString clockTime(const std::optional<QString> &iso);
// A missed call's ring duration: "45s", "1m 0s"; "0s" for none or an unreadable text.
QString ringDuration(const std::optional<QString> &duration);
// One ring attempt: "60s" up to a minute, then "1m 1s".
QString attemptDuration(std::optional<int> seconds);

// How a missed call's event or a ring attempt's event is shown.
struct EventLook {
    QString label;
    quint32 color; // 0xRRGGBB
    const char *icon;
};
EventLook missedEvent(const std::optional<QString> &event);

} // namespace compact_format
