/*
 * Turns summary rows, second counts and status texts into the totals, labels and colours the
 * attendance widgets show. The functions work on their arguments alone and keep no state. A status
 * text is first sorted into a kind and the kind then picks the colour, so different spellings of
 * one kind look the same.
 */
#include "Features/reporting_features/attendance_features/presentation/attendance_figures.h"

#include <algorithm>

namespace attendance_figures {

Aggregates Aggregates::of(const QList<attendance::AgentAttendanceSummary> &rows) {
    Aggregates sums;
    for (const attendance::AgentAttendanceSummary &row : rows) {
        sums.offline += row.offline;
        sums.reachable += row.reachable;
        sums.pause += row.pause;
        sums.total += row.total;
    }
    return sums;
}

QString fmtHm(int64_t seconds) {
    // Leftover seconds are cut off, not rounded: 59 gives "0m" and 3599 gives "59m". Minutes are
    // padded only after an hour figure.
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    if (hours == 0)
        return QString::number(minutes) + QLatin1Char('m');
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
}

QString fmtHms(int64_t seconds) {
    // Two is a minimum width, so 363600 seconds gives "101:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString percent(double fraction, int decimals) {
    return QString::number(fraction * 100.0, 'f', decimals) + QLatin1Char('%');
}

QColor gradeColour(double productivity) {
    if (productivity >= 0.75)
        return emerald;
    if (productivity >= 0.5)
        return blue;
    if (productivity >= 0.25)
        return amber;
    return red;
}

// A productivity of 0.01 fills 0.06 so that the bar stays visible, while zero stays empty.
double meterFill(double productivity) { return productivity <= 0 ? 0 : std::clamp(productivity, 0.06, 1.0); }

StatusKind statusKind(const QString &status) {
    const QString upper = status.toUpper();
    auto has = [&upper](const char *part) { return upper.contains(QLatin1String(part)); };
    // The first match wins, so the order matters: a status holding both "PAUSE" and "OFF" is a
    // pause. Matching ignores case and looks at any part of the text.
    if (has("PAUSE"))
        return StatusKind::pause;
    if (has("REACH") || has("READY") || has("AVAIL"))
        return StatusKind::reachable;
    if (has("LOGOUT") || has("OFF"))
        return StatusKind::loggedOut;
    // Both spellings are needed, since "LOGGED_IN" does not contain "LOGIN".
    if (has("LOGIN") || has("LOGGED_IN"))
        return StatusKind::loggedIn;
    return StatusKind::other;
}

QColor statusColour(StatusKind kind) {
    switch (kind) {
    case StatusKind::pause:
        return amber;
    case StatusKind::reachable:
        return blue;
    case StatusKind::loggedOut:
        return red;
    case StatusKind::loggedIn:
        return emerald;
    case StatusKind::other:
        break;
    }
    return violet;
}

QString prettyStatus(const QString &status) {
    return status.isEmpty() ? QStringLiteral("EVENT") : QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QList<attendance::AgentAttendanceSummary> topPerformers(const QList<attendance::AgentAttendanceSummary> &rows) {
    QList<attendance::AgentAttendanceSummary> sorted = rows;
    // A stable sort keeps agents with equal reachable time in the order they came, so they do not
    // swap places between repaints.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.reachable > b.reachable; });
    return sorted.mid(0, 8);
}

} // namespace attendance_figures
