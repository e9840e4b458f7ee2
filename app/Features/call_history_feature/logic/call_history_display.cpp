#include "Features/call_history_feature/logic/call_history_display.h"

#include "Features/call_history_feature/data/services/call_recording_service.h"

#include <QLocale>
#include <QRegularExpression>

namespace call_history_display {

namespace {

const QLocale &englishDates() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

std::optional<QDateTime> parseIso(QString text) {
    static const QRegularExpression isoShape(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch match = isoShape.match(text.trimmed());
    if (!match.hasMatch()) {
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        return date.isValid() ? std::optional<QDateTime>(date.startOfDay()) : std::nullopt;
    }
    // Qt reads at most milliseconds; the server writes microseconds.
    QString normalised = match.captured(1) + QLatin1Char('T') + match.captured(2);
    if (!match.captured(3).isEmpty())
        normalised += QLatin1Char('.') + (match.captured(3) + QStringLiteral("00")).left(3);
    normalised += match.captured(4);
    const QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

} // namespace

std::optional<QDateTime> parseCallDate(const QString &text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    if (std::optional<QDateTime> iso = parseIso(text))
        return iso;
    static const QStringList patterns = {
        QStringLiteral("yyyy-MM-dd hh:mm:ss AP"), QStringLiteral("yyyy-MM-dd h:mm:ss AP"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),    QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
        QStringLiteral("dd/MM/yyyy HH:mm:ss"),    QStringLiteral("MM/dd/yyyy HH:mm:ss"),
    };
    for (const QString &pattern : patterns) {
        const QDateTime parsed = englishDates().toDateTime(text.trimmed(), pattern);
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

QString timeOnly(const CallHistoryItem &item) {
    for (const std::optional<QString> &text : {item.callDate, item.createdAt}) {
        if (const std::optional<QDateTime> parsed = parseCallDate(text.value_or(QString())))
            return englishDates().toString(*parsed, QStringLiteral("h:mm AP"));
    }
    return {};
}

bool showsDateSeparator(const QList<CallHistoryItem> &calls, int index) {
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
    if (!parsed)
        return callDate.value_or(QString());
    const QDate day = parsed->date();
    if (day == today)
        return english ? QStringLiteral("Today") : QStringLiteral("اليوم");
    if (day == today.addDays(-1))
        return english ? QStringLiteral("Yesterday") : QStringLiteral("أمس");
    return englishDates().toString(day, QStringLiteral("dddd, MMM d, yyyy"));
}

quint32 statusColor(const CallHistoryItem &item) {
    const QString status = item.status.value_or(QString()).toLower();
    if (item.isIncoming())
        return 0xFF10B981;
    if (status.contains(u"no answer"))
        return 0xFFF59E0B;
    if (status.contains(u"answered"))
        return 0xFF10B981;
    if (status.contains(u"busy") || status.contains(u"failed"))
        return 0xFFEF4444;
    return 0xFF5FB141;
}

DirectionIcon directionIcon(const CallHistoryItem &item) {
    if (item.isIncoming())
        return DirectionIcon::incoming;
    if (item.status.value_or(QString()).toLower().contains(u"no answer"))
        return DirectionIcon::noAnswer;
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
    if (item.contactName && !item.contactName->isEmpty())
        return *item.contactName;
    if (item.leadName && !item.leadName->isEmpty())
        return *item.leadName;
    return QStringLiteral("Customer");
}

bool displayNameIsNumber(const CallHistoryItem &item, bool showCid) {
    return showCid && item.phoneNumber && safeDisplayName(item, showCid) == *item.phoneNumber;
}

std::optional<QString> listenAddress(const CallHistoryItem &item, const QStringList &permissions) {
    if (!item.hasRecording() || !item.hasPositiveDuration())
        return std::nullopt;
    const bool any = permissions.contains(QStringLiteral("reporting.listen"));
    const bool inbound = permissions.contains(QStringLiteral("reporting.inbound"));
    const bool outbound = permissions.contains(QStringLiteral("reporting.outbound"));
    bool allowed = any;
    if (item.isIncoming())
        allowed = allowed || inbound;
    else if (item.isOutgoing())
        allowed = allowed || outbound;
    else
        allowed = allowed || inbound || outbound;
    if (!allowed)
        return std::nullopt;
    std::optional<QString> address = item.getListenUrl();
    if (!address || address->isEmpty())
        address = fullRecordingUrl(item);
    if (!address || address->isEmpty())
        return std::nullopt;
    return address;
}

} // namespace call_history_display
