/*
 * Turns rows into what the panel shows. Times, separators and date headings go through
 * parseCallDate, which tries ISO first and then a fixed list of patterns, and gives nothing for
 * text it cannot read. Colours, icons and labels depend on a row's direction and status text.
 * listenAddress first checks the row and the user's rights and only then builds an address, which
 * may read the stored preferences.
 */
#include "Features/call_history_feature/logic/call_history_display.h"

#include "Features/call_history_feature/data/services/call_recording_service.h"
#include "Features/crm_features/shared/data/call_time.h"

#include <QLocale>
#include <QRegularExpression>

namespace call_history_display {

namespace {

// A fixed locale keeps the system's language out of both reading and writing: AM/PM and the names
// of days and months stay English.
const QLocale &englishDates() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// A date and time is read as the wall clock it shows, held in UTC: read as a local time it would be invalid in a
// daylight-saving gap, and a call at 00:30 on a day whose clocks go forward at midnight would have no time.
std::optional<QDateTime> parseIso(const QString &text) {
    // The groups are date, time, fraction and zone. Seconds, fraction and zone are optional, and
    // the anchors reject any text before or after them.
    static const QRegularExpression isoShape(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch match = isoShape.match(text);
    QString normalised = text; // a date alone
    if (match.hasMatch()) {
        // Qt reads at most milliseconds; the server writes microseconds.
        normalised = match.captured(1) + QLatin1Char('T') + match.captured(2);
        // Padding comes before cutting, so .5 becomes .500 and not 5 milliseconds. Longer
        // fractions are cut, not rounded: .123456 becomes .123.
        if (!match.captured(3).isEmpty())
            normalised += QLatin1Char('.') + (match.captured(3) + QStringLiteral("00")).left(3);
        normalised += match.captured(4);
    }
    const std::optional<call_time::IsoTime> read = call_time::readIso(normalised);
    return read ? std::optional(read->time) : std::nullopt;
}

// The server's other call-date patterns, the day and the time read apart for the same reason.
struct CallDatePattern {
    QString day;
    QChar separator;
    QString time;
};

std::optional<QDateTime> parsePattern(const QString &text, const CallDatePattern &pattern) {
    // Splits at the first separator only, so "2026-01-05 02:30:00 PM" gives the time part
    // "02:30:00 PM" with its own space intact.
    const qsizetype at = text.indexOf(pattern.separator);
    if (at < 0)
        return std::nullopt;
    const QDate day = englishDates().toDate(text.left(at), pattern.day);
    const QTime time = englishDates().toTime(text.mid(at + 1), pattern.time);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

// Blank text counts as absent; other text is returned as given, with its outer spaces.
std::optional<QString> givenText(const std::optional<QString> &text) {
    return text && !text->trimmed().isEmpty() ? text : std::nullopt;
}

} // namespace

std::optional<QDateTime> parseCallDate(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::optional<QDateTime> iso = parseIso(trimmed))
        return iso;
    // The order decides ambiguous dates: day first comes before month first, so 05/03/2026
    // 10:00:00 is 5 March. The last pattern is reached by dates such as 03/25/2026, where 25
    // cannot be a month.
    static const QList<CallDatePattern> patterns = {
        {QStringLiteral("yyyy-MM-dd"), QLatin1Char(' '), QStringLiteral("hh:mm:ss AP")},
        {QStringLiteral("yyyy-MM-dd"), QLatin1Char(' '), QStringLiteral("h:mm:ss AP")},
        {QStringLiteral("yyyy-MM-dd"), QLatin1Char(' '), QStringLiteral("HH:mm:ss")},
        {QStringLiteral("yyyy-MM-dd"), QLatin1Char('T'), QStringLiteral("HH:mm:ss")},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char(' '), QStringLiteral("HH:mm:ss")},
        {QStringLiteral("MM/dd/yyyy"), QLatin1Char(' '), QStringLiteral("HH:mm:ss")},
    };
    for (const CallDatePattern &pattern : patterns) {
        if (std::optional<QDateTime> parsed = parsePattern(trimmed, pattern))
            return parsed;
    }
    return std::nullopt;
}

QString timeOnly(const CallHistoryItem &item) {
    // An absent text is read as empty and fails like an unreadable one, which moves on to the
    // creation date. 14:05 is shown as 2:05 PM.
    for (const std::optional<QString> &text : {item.callDate, item.createdAt}) {
        if (const std::optional<QDateTime> parsed = parseCallDate(text.value_or(QString())))
            return englishDates().toString(*parsed, QStringLiteral("h:mm AP"));
    }
    return {};
}

bool showsDateSeparator(const QList<CallHistoryItem> &calls, int index) {
    // Answered before any date is read, so the first row has a separator even when its date is
    // unreadable.
    if (index == 0)
        return true;
    if (index < 0 || index >= calls.size())
        return false;
    const std::optional<QDateTime> current = parseCallDate(calls.at(index).callDate.value_or(QString()));
    const std::optional<QDateTime> previous = parseCallDate(calls.at(index - 1).callDate.value_or(QString()));
    return current && previous && current->date() != previous->date();
}

QString dateSeparatorText(const std::optional<QString> &callDate, const QDate &today, bool english) {
    const std::optional<QDateTime> parsed = parseCallDate(callDate.value_or(QString()));
    // Unreadable text is shown as it came, and an absent date gives an empty heading.
    if (!parsed)
        return callDate.value_or(QString());
    const QDate day = parsed->date();
    // The row's day is the one written in its text, so the caller must pass today by the same wall
    // clock; otherwise calls near midnight get the wrong word.
    if (day == today)
        return english ? QStringLiteral("Today") : QStringLiteral("اليوم");
    if (day == today.addDays(-1))
        return english ? QStringLiteral("Yesterday") : QStringLiteral("أمس");
    return englishDates().toString(day, QStringLiteral("dddd, MMM d, yyyy"));
}

quint32 statusColor(const CallHistoryItem &item) {
    const QString status = item.status.value_or(QString()).toLower();
    // Direction comes before status, so an incoming row has this colour even when its status says
    // busy or failed.
    if (item.isIncoming())
        return 0xFF10B981;
    if (status.contains(u"no answer"))
        return 0xFFF59E0B;
    if (status.contains(u"answered"))
        return 0xFF10B981;
    if (status.contains(u"busy") || status.contains(u"failed"))
        return 0xFFEF4444;
    // Reached by an absent status as well as by one with none of the words above.
    return 0xFF5FB141;
}

DirectionIcon directionIcon(const CallHistoryItem &item) {
    if (item.isIncoming())
        return DirectionIcon::incoming;
    if (item.status.value_or(QString()).toLower().contains(u"no answer"))
        return DirectionIcon::noAnswer;
    // Also covers a row without a known direction, which directionLabel calls unknown.
    return DirectionIcon::outgoing;
}

QString directionLabel(const CallHistoryItem &item, bool english) {
    if (item.isIncoming())
        return english ? QStringLiteral("Incoming") : QStringLiteral("واردة");
    if (item.isOutgoing())
        return english ? QStringLiteral("Outgoing") : QStringLiteral("صادرة");
    return english ? QStringLiteral("Unknown") : QStringLiteral("غير معروف");
}

QString safeDisplayName(const CallHistoryItem &item, bool showCid) {
    if (showCid)
        return item.displayName();
    // The contact's name wins over the lead's, and an empty one counts as missing. Deal and
    // account names are not used here.
    if (item.contactName && !item.contactName->isEmpty())
        return *item.contactName;
    if (item.leadName && !item.leadName->isEmpty())
        return *item.leadName;
    return QStringLiteral("Customer");
}

bool displayNameIsNumber(const CallHistoryItem &item, bool showCid) {
    // Compares the text that is really shown, so it follows whatever displayName chooses. An
    // absent number gives false.
    return showCid && item.phoneNumber && safeDisplayName(item, showCid) == *item.phoneNumber;
}

std::optional<QString> listenAddress(const CallHistoryItem &item, const QStringList &permissions) {
    if (!item.hasRecording() || !item.hasPositiveDuration())
        return std::nullopt;
    // This right covers every direction; the other two each cover one.
    const bool any = permissions.contains(QStringLiteral("reporting.listen"));
    const bool inbound = permissions.contains(QStringLiteral("reporting.inbound"));
    const bool outbound = permissions.contains(QStringLiteral("reporting.outbound"));
    // An incoming row needs the general or the inbound right, an outgoing one the general or the
    // outbound. When the direction is neither, one of the three is enough.
    bool allowed = any;
    if (item.isIncoming())
        allowed = allowed || inbound;
    else if (item.isOutgoing())
        allowed = allowed || outbound;
    else
        allowed = allowed || inbound || outbound;
    if (!allowed)
        return std::nullopt;
    // The listen endpoint is preferred. A row without a linked id has none, and the recording's
    // own address is tried instead.
    std::optional<QString> address = item.getListenUrl();
    if (!address || address->isEmpty())
        address = fullRecordingUrl(item);
    if (!address || address->isEmpty())
        return std::nullopt;
    return address;
}

ListenFacts listenFacts(const CallHistoryItem &item) {
    // The values are matched by position, and all four fields have the same type, so a changed
    // order here or in ListenFacts would still compile and show times under the wrong heading.
    return ListenFacts{givenText(item.userName), givenText(item.talktimeFormatted), givenText(item.ringtimeFormatted),
                       givenText(item.durationFormatted)};
}

} // namespace call_history_display
