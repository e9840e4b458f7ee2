#pragma once

#include "Features/call_history_feature/data/models/call_history_item.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

// How the call-history panel reads and words its rows. Times and dates always use English month
// and day names and AM/PM, whatever the language.
namespace call_history_display {

enum class DirectionIcon { incoming, noAnswer, outgoing };

// ISO 8601 (a space between date and time accepted), else the server's other date forms. A time without a
// zone is the wall clock it shows, held in UTC, so that a daylight-saving gap never makes it unreadable.
std::optional<QDateTime> parseCallDate(const QString &text);
// The row's time as "h:mm a" from its call date, else from its creation date; "" when neither reads.
QString timeOnly(const CallHistoryItem &item);
// The first row always; a later one when both its date and the previous row's read and their
// calendar days differ.
bool showsDateSeparator(const QList<CallHistoryItem> &calls, int index);
// "Today", "Yesterday" (the previous calendar day, also across a daylight-saving change) or
// "Monday, Jan 5, 2026"; the text unchanged when it does not read.
QString dateSeparatorText(const std::optional<QString> &callDate, const QDate &today, bool english);

quint32 statusColor(const CallHistoryItem &item);
DirectionIcon directionIcon(const CallHistoryItem &item);
QString directionLabel(const CallHistoryItem &item, bool english);
// With showCid the row's display name; without, the CRM name or "Customer", never the number.
QString safeDisplayName(const CallHistoryItem &item, bool showCid);
// Whether safeDisplayName is the row's number (shown left to right in either language).
bool displayNameIsNumber(const CallHistoryItem &item, bool showCid);

// The listen address of a row the user may hear: a recording, a positive duration and a
// "reporting.*" right for its direction. None otherwise.
std::optional<QString> listenAddress(const CallHistoryItem &item, const QStringList &permissions);

// What the recording dialog tells of a row's call, as the server formatted it: the agent ("user_name"), the talk,
// ring and total times. A value the row lacks (none or blank) stays none; the caller's number is never the agent.
struct ListenFacts {
    std::optional<QString> agent;
    std::optional<QString> talkTime;
    std::optional<QString> ringTime;
    std::optional<QString> totalDuration;
};
ListenFacts listenFacts(const CallHistoryItem &item);

} // namespace call_history_display
