#pragma once

#include "Features/crm_features/shared/data/call_time.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// The texts and rules the desktop call-list pages show their calls with.
namespace call_list_format {

// An ISO call time ("T" or a blank between date and time, blanks around it ignored), or none when it does not
// read. A time without a zone is the wall clock it shows, held in UTC (call_time::IsoTime).
std::optional<call_time::IsoTime> readIso(const QString &iso);
// The time as the text writes it: its wall clock when it has no zone, else the moment in the text's own offset.
std::optional<QDateTime> parseIso(const QString &iso);
// "MMM dd, yyyy - hh:mm a" (or another pattern) of an ISO time; "N/A" for none; unreadable text unchanged.
QString dateTime(const std::optional<QString> &iso, const QString &pattern = QStringLiteral("MMM dd, yyyy - hh:mm AP"));
// Minutes and seconds, both at least two digits ("01:05", "125:00"); "N/A" for none.
QString minutesSeconds(std::optional<int> seconds);
// Answered talk time: "2:05", "62:05" from whole seconds as text; "0:00" for none; unreadable text unchanged.
QString talkDuration(const std::optional<QString> &secondsText);

struct Badge {
    QString label;
    std::optional<quint32> color; // 0xAARRGGBB; none: the secondary text colour
    QString tooltip;
};
// Missed event: "Canceled" (red), "No Answer" (amber), the value as received, "Unknown".
Badge missedEvent(const std::optional<QString> &hangupReason);
// Outbound outcome from the disposition.
Badge outboundOutcome(const std::optional<QString> &disposition);
// Upper case without whitespace, "_" and "-".
QString dispositionKey(const std::optional<QString> &disposition);
// A recording URL not blank, talk time above 0 and an outcome that connected.
bool outboundPlayable(const std::optional<QString> &listenUrl, std::optional<int> talkSeconds,
                      const std::optional<QString> &disposition);
// A ring or talk time cell is muted without a value, without digits, or at exactly zero.
bool timeCellMuted(const std::optional<QString> &text);
// "Done • " and the trimmed name.
QString doneText(const std::optional<QString> &doneBy);

} // namespace call_list_format
