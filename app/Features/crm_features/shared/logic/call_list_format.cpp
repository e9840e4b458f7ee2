/*
 * Turns raw call fields into the texts, badge colours and yes-or-no answers a call list shows.
 * Times take one path: dateTime asks parseIso, which takes the time out of what readIso reads.
 * Dispositions share dispositionKey, so the badge of a call and the test for playing its recording
 * compare the same normalized spelling. Nothing but constant patterns and a constant word list is
 * kept between calls, so the functions can be called in any order.
 */
#include "Features/crm_features/shared/logic/call_list_format.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace call_list_format {

std::optional<call_time::IsoTime> readIso(const QString &iso) {
    QString text = iso.trimmed();
    // Every blank left after trimming becomes "T", not only the first: "2024-01-05 10:00:00" is
    // read as "2024-01-05T10:00:00".
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    return call_time::readIso(text);
}

std::optional<QDateTime> parseIso(const QString &iso) {
    const std::optional<call_time::IsoTime> read = readIso(iso);
    return read ? std::optional(read->time) : std::nullopt;
}

QString dateTime(const std::optional<QString> &iso, const QString &pattern) {
    if (!iso)
        return QStringLiteral("N/A");
    const std::optional<QDateTime> parsed = parseIso(*iso);
    if (!parsed)
        return *iso;
    // The fixed locale keeps month names and AM/PM in English whatever the system language is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(*parsed, pattern);
}

QString minutesSeconds(std::optional<int> seconds) {
    if (!seconds)
        return QStringLiteral("N/A");
    // The width of 2 is a minimum: 65 gives "01:05", and 7500 gives "125:00" because minutes never
    // roll over into hours.
    return QStringLiteral("%1:%2")
        .arg(*seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

QString talkDuration(const std::optional<QString> &secondsText) {
    if (!secondsText)
        return QStringLiteral("0:00");
    bool ok = false;
    const int seconds = secondsText->toInt(&ok);
    // Text that is no whole number, such as "02:05" or an empty string, is shown as it came.
    if (!ok)
        return *secondsText;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

Badge missedEvent(const std::optional<QString> &hangupReason) {
    if (!hangupReason)
        return {QStringLiteral("Unknown"), std::nullopt, QStringLiteral("Unknown")};
    // Only the comparison ignores case; the tooltip keeps the reason as received.
    const QString upper = hangupReason->toUpper();
    if (upper == u"RINGCANCELED")
        return {QStringLiteral("Canceled"), 0xFFEF4444, *hangupReason};
    if (upper == u"RINGNOANSWER")
        return {QStringLiteral("No Answer"), 0xFFF59E0B, *hangupReason};
    return {*hangupReason, std::nullopt, *hangupReason};
}

QString dispositionKey(const std::optional<QString> &disposition) {
    // "No Answer", "no-answer" and "NO_ANSWER" all become "NOANSWER"; a missing disposition gives
    // an empty key.
    static const QRegularExpression separators(QStringLiteral(R"([\s_\-]+)"));
    return disposition.value_or(QString()).toUpper().remove(separators);
}

Badge outboundOutcome(const std::optional<QString> &disposition) {
    const QString trimmed = disposition.value_or(QString()).trimmed();
    const QString key = dispositionKey(trimmed);
    // The tooltip shows the received wording behind the label, or repeats the label when there is
    // none.
    auto badge = [&trimmed](const QString &label, std::optional<quint32> color) {
        return Badge{label, color, trimmed.isEmpty() ? label : trimmed};
    };
    if (key == u"ANSWER" || key == u"ANSWERED")
        return badge(QStringLiteral("Answered"), 0xFF10B981);
    if (key == u"NOANSWER")
        return badge(QStringLiteral("No Answer"), 0xFF6B7280);
    if (key == u"BUSY")
        return badge(QStringLiteral("Busy"), 0xFFEF4444);
    if (key == u"CANCEL" || key == u"CANCELED" || key == u"CANCELLED")
        return badge(QStringLiteral("Canceled"), 0xFFF59E0B);
    if (key == u"FAILED" || key == u"FAIL")
        return badge(QStringLiteral("Failed"), 0xFFEF4444);
    if (key == u"CONGESTION")
        return badge(QStringLiteral("Congestion"), 0xFFEF4444);
    // Separators alone also end here: "--" has an empty key, so it is labelled "Unknown" with "--"
    // as its tooltip.
    if (key.isEmpty())
        return badge(QStringLiteral("Unknown"), std::nullopt);
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    // Skipping empty parts guarantees each word a first character to capitalize. Only whitespace
    // splits, so "CALL_BACK later" becomes "Call_back Later".
    QStringList words = trimmed.toLower().split(blanks, Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return badge(words.join(QLatin1Char(' ')), std::nullopt);
}

bool outboundPlayable(const std::optional<QString> &listenUrl, std::optional<int> talkSeconds,
                      const std::optional<QString> &disposition) {
    // These are keys as dispositionKey builds them, so a new entry needs upper case and no
    // separators. An unknown or missing disposition is not listed and does not block playing.
    static const QStringList unconnected = {QStringLiteral("FAILED"),    QStringLiteral("FAIL"),
                                            QStringLiteral("NOANSWER"),  QStringLiteral("BUSY"),
                                            QStringLiteral("CANCEL"),    QStringLiteral("CANCELED"),
                                            QStringLiteral("CANCELLED"), QStringLiteral("CONGESTION")};
    return listenUrl && !listenUrl->trimmed().isEmpty() && talkSeconds.value_or(0) > 0 &&
           !unconnected.contains(dispositionKey(disposition));
}

bool timeCellMuted(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty())
        return true;
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return !text->contains(digit) || *text == u"00:00:00" || *text == u"0:00:00";
}

QString doneText(const std::optional<QString> &doneBy) {
    return QStringLiteral("Done • ") + doneBy.value_or(QString()).trimmed();
}

} // namespace call_list_format
