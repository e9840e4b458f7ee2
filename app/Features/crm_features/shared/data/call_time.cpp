#include "Features/crm_features/shared/data/call_time.h"

#include <QDateTime>
#include <QStringList>

namespace call_time {

namespace {

// One of the server's call-time patterns, read the way the reporting server's own client reads them.
struct LenientPattern {
    QStringList tokens; // "yyyy", "MM", "M", "dd", "d", "HH", "hh", "mm", "ss", "a", or a literal
};

const QList<LenientPattern> &callTimePatterns() {
    static const QList<LenientPattern> patterns{
        {{"yyyy", "-", "MM", "-", "dd", " ", "hh", ":", "mm", ":", "ss", " ", "a"}},
        {{"yyyy", "-", "MM", "-", "dd", " ", "HH", ":", "mm", ":", "ss"}},
        {{"yyyy", "-", "M", "-", "d", " ", "HH", ":", "mm", ":", "ss"}},
    };
    return patterns;
}

bool isField(const QString &token) { return token.at(0).isLetter(); }

std::optional<QDateTime> readLeniently(const QString &text, const LenientPattern &pattern) {
    qsizetype at = 0;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::optional<bool> afternoon;
    for (const QString &token : pattern.tokens) {
        if (!isField(token)) {
            if (!text.mid(at).startsWith(token))
                return std::nullopt;
            at += token.size();
            continue;
        }
        if (token == QLatin1String("a")) {
            const QString marker = text.mid(at, 2).toUpper();
            if (marker != QLatin1String("AM") && marker != QLatin1String("PM"))
                return std::nullopt;
            afternoon = marker == QLatin1String("PM");
            at += 2;
            continue;
        }
        const qsizetype start = at;
        while (at < text.size() && text.at(at).isDigit())
            ++at;
        if (at == start)
            return std::nullopt;
        bool ok = false;
        const int value = text.mid(start, at - start).toInt(&ok);
        if (!ok)
            return std::nullopt;
        const QChar kind = token.at(0);
        if (kind == QLatin1Char('y'))
            year = value;
        else if (kind == QLatin1Char('M'))
            month = value;
        else if (kind == QLatin1Char('d'))
            day = value;
        else if (kind == QLatin1Char('H') || kind == QLatin1Char('h'))
            hour = value;
        else if (kind == QLatin1Char('m'))
            minute = value;
        else
            second = value;
    }
    if (afternoon) {
        if (*afternoon && hour < 12)
            hour += 12;
        else if (!*afternoon && hour == 12)
            hour = 0;
    }
    // Out-of-range values roll over (month 13 is January of the next year), as the server's readers do. The
    // sum is taken on the wall clock in UTC: a local midnight may not exist (a daylight-saving gap).
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime midnight(date, QTime(0, 0), Qt::UTC);
    return midnight.addSecs(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

std::optional<int> decimal(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

QString isoText(const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

} // namespace

std::optional<QString> toIso(const std::optional<QString> &callTime) {
    if (!callTime || callTime->isEmpty())
        return std::nullopt;
    for (const LenientPattern &pattern : callTimePatterns()) {
        if (const auto wallClock = readLeniently(*callTime, pattern))
            return isoText(*wallClock);
    }
    if (const std::optional<IsoTime> general = readIso(*callTime))
        return general->zoned ? isoText(general->time.toUTC()) + QLatin1Char('Z') : isoText(general->time);
    return callTime;
}

std::optional<IsoTime> readIso(const QString &text) {
    const QDateTime asWritten = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (asWritten.isValid() && asWritten.timeSpec() != Qt::LocalTime)
        return IsoTime{asWritten, true};
    // Qt reads a zoneless time as local, which is invalid in a daylight-saving gap: read as UTC instead, where
    // the same fields always make a valid wall clock.
    const QDateTime wallClock = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (wallClock.isValid())
        return IsoTime{wallClock, false};
    // Qt's ISO date reader takes "2024-05-01" followed by anything: a date alone is only the whole text.
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return IsoTime{QDateTime(day, QTime(0, 0), Qt::UTC), false};
    return std::nullopt;
}

QDateTime localWallClock(const QDateTime &moment) {
    const QDateTime local = moment.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime momentOfLocalWallClock(const QDateTime &wallClock) {
    // A time the clocks show twice (they went back) names its first pass: read with the offset in force a day
    // before, it shows the same wall clock again. A call made then has happened by the second pass.
    const QDateTime firstPass = wallClock.addSecs(-wallClock.addDays(-1).toLocalTime().offsetFromUtc());
    if (localWallClock(firstPass) == wallClock)
        return firstPass;
    // Otherwise the offset in force an offset's width before the time decides: past a gap that is the earlier one.
    const QDateTime guess = wallClock.addSecs(-wallClock.toLocalTime().offsetFromUtc());
    const QDateTime moment = wallClock.addSecs(-guess.toLocalTime().offsetFromUtc());
    return QDateTime(moment.date(), moment.time(), Qt::UTC);
}

std::optional<int> hmsToSeconds(const std::optional<QString> &duration) {
    if (!duration || duration->isEmpty())
        return std::nullopt;
    const QStringList parts = duration->split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3)
        return decimal(*duration);
    int total = 0;
    for (const QString &part : parts) {
        const auto value = decimal(part);
        if (!value)
            return std::nullopt;
        total = total * 60 + *value;
    }
    return total;
}

QString secondsToHms(int seconds) {
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits((seconds % 3600) / 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

} // namespace call_time
