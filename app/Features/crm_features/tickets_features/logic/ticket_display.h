#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

// How the tickets section, its board and the edit page show a ticket's status, priority and dates.
namespace ticket_display {

enum class Tone { blue, orange, green, red, neutral };

// Lower case, trimmed, "_" and "-" as blanks, runs of white space as one blank; empty without a name.
QString normalizeStatusKey(const std::optional<QString> &name);
// The one status colour rule: new/open/in progress blue, waiting orange, closed/resolved green, else neutral.
Tone statusTone(const std::optional<QString> &name);
// The badge text of a status name: the name, or "NA" when there is none or it is blank.
QString statusText(const std::optional<QString> &name);

enum class KanbanColumn { open, waitingForResponse, closed };
// The board column of a status, by whole words of its key; the waiting test comes first.
KanbanColumn kanbanColumn(const std::optional<QString> &name);

// 1 "Low", 2 "Normal", 3 "High", 4 "Urgent", anything else "NA".
QString priorityLabel(std::optional<int64_t> id);
// High red, Low green, the others neutral.
Tone priorityTone(const QString &label);

// The date of an ISO 8601 date or date-time as written, without any change of time zone; none when the
// text starts with no such date.
std::optional<QDate> writtenDate(const std::optional<QString> &text);
// The creation date as day/month/year without leading zeros; "N/A" without a timestamp; an unreadable text
// unchanged.
QString shortDate(const std::optional<QString> &text);
// "MMM dd, yyyy" in English; an unreadable text unchanged; empty without one.
QString longDate(const std::optional<QString> &text);
QString longDate(QDate date);

} // namespace ticket_display
