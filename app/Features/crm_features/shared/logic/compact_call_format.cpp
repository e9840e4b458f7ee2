/*
 * Turns the raw time, duration and event texts of a call into the short labels of a list row. A
 * time text is read in two ways: readIso gives the wall clock that is printed, readMoment the
 * instant from which elapsed time is counted, and dayLabel needs both. Nothing here reads the
 * system clock, so the same input and "now" give the same elapsed label. Input that can't be read
 * falls back to a fixed text, an empty one or the text itself, depending on the label.
 */
#include "Features/crm_features/shared/logic/compact_call_format.h"

#include "Features/crm_features/shared/data/call_time.h"
#include "Features/crm_features/shared/logic/call_list_format.h"

#include <QLocale>
#include <QStringList>

namespace compact_format {

namespace {

// An absent text and an unreadable one both come back as none, so a caller that must tell them
// apart, as clockTime does, tests the text itself first.
std::optional<call_time::IsoTime> readCallTime(const std::optional<QString> &iso) {
    return iso ? call_list_format::readIso(*iso) : std::nullopt;
}

// The call time on this computer's wall clock, held in UTC: a zoneless time is taken as written, so that one in
// a daylight-saving gap still shows.
std::optional<QDateTime> readIso(const std::optional<QString> &iso) {
    const std::optional<call_time::IsoTime> read = readCallTime(iso);
    if (!read)
        return std::nullopt;
    return read->zoned ? call_time::localWallClock(read->time) : read->time;
}

// The moment of the call: what elapsed since is counted in real time, across a change of the clocks too.
std::optional<QDateTime> readMoment(const std::optional<QString> &iso) {
    const std::optional<call_time::IsoTime> read = readCallTime(iso);
    if (!read)
        return std::nullopt;
    // The mirror of readIso: here the zoned time is already the instant, and the zoneless one has
    // to be placed in the local zone.
    return read->zoned ? read->time : call_time::momentOfLocalWallClock(read->time);
}

// A fixed locale keeps weekday names and AM/PM in English whatever the system language is; it is
// built once, on first use.
const QLocale &english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Minutes are not carried into hours: 3725 gives "62m 5s".
QString minutesAndSeconds(int seconds) { return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60); }

} // namespace

QString hmsPretty(const std::optional<QString> &duration) {
    if (!duration || duration->isEmpty())
        return QStringLiteral("0s");
    const QStringList parts = duration->split(QLatin1Char(':'));
    const qsizetype n = parts.size();
    if (n < 2)
        return *duration;
    // One unreadable part is enough to clear the flag for good, and the whole text is then
    // returned unchanged instead of a half-read duration.
    bool ok = true;
    auto read = [&](qsizetype index) {
        bool partOk = false;
        const int value = parts.at(index).toInt(&partOk);
        ok = ok && partOk;
        return value;
    };
    // Parts are counted from the end, so "5:09" reads as minutes and seconds and "1:05:09" gains
    // the hours.
    const int hours = n >= 3 ? read(n - 3) : 0;
    const int minutes = read(n - 2);
    const int seconds = read(n - 1);
    if (!ok)
        return *duration;
    // Once there are hours the seconds are dropped: "01:02:03" gives "1h 2m".
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (minutes < 1)
        return QStringLiteral("%1s").arg(seconds);
    return QStringLiteral("%1m %2s").arg(minutes).arg(seconds);
}

QString relativeTime(const std::optional<QString> &iso, const QDateTime &now) {
    const std::optional<QDateTime> moment = readMoment(iso);
    if (!moment)
        return {};
    // Negative for a call ahead of now; it then passes the two large units and ends in the "now"
    // branch. The units are tried from the largest down, so 7200 seconds give "2h".
    const qint64 seconds = moment->secsTo(now);
    if (seconds >= 86400)
        return QStringLiteral("%1d").arg(seconds / 86400);
    if (seconds >= 3600)
        return QStringLiteral("%1h").arg(seconds / 3600);
    if (seconds < 60)
        return QStringLiteral("now");
    return QStringLiteral("%1m").arg(seconds / 60);
}

QString dayLabel(const std::optional<QString> &iso, const QDateTime &now, const QString &longDatePattern) {
    const std::optional<QDateTime> time = readIso(iso);
    if (!time)
        return {};
    // Counts full 24-hour spans, not calendar dates: 23 hours give 0 and 25 give 1. The second
    // read needs no check, because both readers fail on exactly the same texts and readIso has
    // just succeeded.
    const qint64 days = readMoment(iso)->secsTo(now) / 86400;
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    // Seven days back would carry the same weekday name as today, so from there on the date is
    // shown.
    if (days > 6)
        return english().toString(*time, longDatePattern);
    return english().toString(*time, QStringLiteral("dddd"));
}

QString clockTime(const std::optional<QString> &iso) {
    if (!iso)
        return {};
    const std::optional<QDateTime> time = readIso(iso);
    return time ? english().toString(*time, QStringLiteral("hh:mm AP")) : *iso;
}

QString ringDuration(const std::optional<QString> &duration) {
    const std::optional<int> seconds = call_time::hmsToSeconds(duration);
    if (!seconds)
        return QStringLiteral("0s");
    return *seconds < 60 ? QStringLiteral("%1s").arg(*seconds) : minutesAndSeconds(*seconds);
}

QString attemptDuration(std::optional<int> seconds) {
    const int value = seconds.value_or(0);
    // The limit is inclusive here but not in ringDuration: 60 seconds give "60s" here and "1m 0s"
    // there, so the two can't share one test.
    return value <= 60 ? QStringLiteral("%1s").arg(value) : minutesAndSeconds(value);
}

EventLook missedEvent(const std::optional<QString> &event) {
    // Upper-casing makes the comparisons below ignore case; an absent event becomes an empty key,
    // matches none of them and ends as "Unknown".
    const QString key = event.value_or(QString()).toUpper();
    constexpr quint32 red = 0xEF4444, amber = 0xF59E0B, darkRed = 0xDC2626, grey = 0x6B7280;
    if (key == u"RINGCANCELED")
        return {QStringLiteral("Canceled"), red, "call_end"};
    if (key == u"RINGNOANSWER" || key == u"NO ANSWER")
        return {QStringLiteral("No Answer"), amber, "phone_missed"};
    if (key == u"ABANDONED" || key == u"ABANDON")
        return {QStringLiteral("Abandoned"), red, "person_remove"};
    if (key == u"NO AGENT")
        return {QStringLiteral("No Agent"), darkRed, "support_agent"};
    if (key == u"AGENT BUSY")
        return {QStringLiteral("Agent Busy"), red, "do_not_disturb"};
    if (key == u"NO TIME")
        return {QStringLiteral("No Time"), amber, "timer_off"};
    // Keeps the event's own spelling as the label. The dereference holds because a key that
    // matched can't come from an absent event.
    if (key == u"TIMEOUT")
        return {*event, grey, "timer_off"};
    return {event.value_or(QStringLiteral("Unknown")), grey, "phone"};
}

} // namespace compact_format
