/*
 * Turns a ticket's raw status, priority and date texts into colours, board columns and display
 * strings. Status rules first reduce the name to a normalized key, so "In_Progress" and "in
 * progress" behave alike. Date functions share writtenDate, which reads the calendar day straight
 * from the text, and the formatters fall back to the original text when it finds none. The
 * functions keep no state beyond their constant patterns.
 */
#include "Features/crm_features/tickets_features/logic/ticket_display.h"

#include <QLocale>
#include <QRegularExpression>

namespace ticket_display {

QString normalizeStatusKey(const std::optional<QString> &name) {
    if (!name)
        return {};
    QString key = name->toLower();
    // Separators become blanks before simplified() runs, so "On_-_Hold" ends as "on hold".
    key.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    return key.simplified();
}

Tone statusTone(const std::optional<QString> &name) {
    const QString key = normalizeStatusKey(name);
    // Blue needs the whole key, while the later groups match a part of it; orange is tried before
    // green, so "pending closed" is orange.
    if (key == u"new" || key == u"open" || key == u"in progress" || key == u"inprogress")
        return Tone::blue;
    for (const char *part : {"waiting", "awaiting", "pending"})
        if (key.contains(QLatin1String(part)))
            return Tone::orange;
    for (const char *part : {"closed", "resolve", "complete", "done", "cancel"})
        if (key.contains(QLatin1String(part)))
            return Tone::green;
    return Tone::neutral;
}

QString statusText(const std::optional<QString> &name) {
    return name && !name->trimmed().isEmpty() ? *name : QStringLiteral("NA");
}

KanbanColumn kanbanColumn(const std::optional<QString> &name) {
    // An underscore counts as a word character for \b, so "waiting_reply" matches because its key
    // was normalized to "waiting reply".
    static const QRegularExpression waiting(QStringLiteral("\\b(waiting|awaiting|pending|response|reply)\\b"));
    static const QRegularExpression closed(
        QStringLiteral("\\b(closed|resolved|complete|completed|done|cancelled|canceled)\\b"));
    const QString key = normalizeStatusKey(name);
    if (key.isEmpty() || key == u"na" || key == u"n/a")
        return KanbanColumn::open;
    if (waiting.match(key).hasMatch())
        return KanbanColumn::waitingForResponse;
    if (closed.match(key).hasMatch())
        return KanbanColumn::closed;
    return KanbanColumn::open;
}

QString priorityLabel(std::optional<int64_t> id) {
    switch (id.value_or(0)) {
    case 1:
        return QStringLiteral("Low");
    case 2:
        return QStringLiteral("Normal");
    case 3:
        return QStringLiteral("High");
    case 4:
        return QStringLiteral("Urgent");
    default:
        return QStringLiteral("NA");
    }
}

Tone priorityTone(const QString &label) {
    const QString key = label.toLower();
    if (key == u"high")
        return Tone::red;
    if (key == u"low")
        return Tone::green;
    return Tone::neutral;
}

std::optional<QDate> writtenDate(const std::optional<QString> &text) {
    // After the day the text must end or go on with T or a blank and a digit:
    // "2024-05-07T23:30:00Z" gives 7 May, "2024-05-071" gives none.
    static const QRegularExpression isoDay(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:$|[T ]\\d)"));
    if (!text)
        return std::nullopt;
    const QRegularExpressionMatch match = isoDay.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern checks digits alone; "2024-02-30" passes it and is rejected here.
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QString shortDate(const std::optional<QString> &text) {
    if (!text)
        return QStringLiteral("N/A");
    const std::optional<QDate> day = writtenDate(text);
    return day ? QStringLiteral("%1/%2/%3").arg(day->day()).arg(day->month()).arg(day->year()) : *text;
}

QString longDate(QDate date) { return QLocale(QLocale::English).toString(date, QStringLiteral("MMM dd, yyyy")); }

QString longDate(const std::optional<QString> &text) {
    if (!text)
        return {};
    const std::optional<QDate> day = writtenDate(text);
    return day ? longDate(*day) : *text;
}

} // namespace ticket_display
