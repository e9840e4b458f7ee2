#pragma once

#include "Features/reporting_features/attendance_features/data/attendance_summary_models.h"

#include <QColor>

// The page's figures and texts, kept apart from the widgets so they read the same everywhere.
namespace attendance_figures {

inline const QColor blue{0x3B, 0x82, 0xF6};
inline const QColor amber{0xF5, 0x9E, 0x0B};
inline const QColor slate{0x64, 0x74, 0x8B};
inline const QColor emerald{0x10, 0xB9, 0x81};
inline const QColor red{0xEF, 0x44, 0x44};
inline const QColor violet{0x8B, 0x5C, 0xF6};
inline const QColor pink{0xEC, 0x48, 0x99};

// Totals over every summary row, in whole seconds.
struct Aggregates {
    int64_t offline = 0;
    int64_t reachable = 0;
    int64_t pause = 0;
    int64_t total = 0;

    static Aggregates of(const QList<attendance::AgentAttendanceSummary> &rows);
    int64_t tracked() const { return attendance::trackedOf(offline, reachable, pause, total); }
    double productivity() const { return attendance::shareOf(reachable, tracked()); }
    double pauseShare() const { return attendance::shareOf(pause, tracked()); }
    int64_t avgLoggedIn(qsizetype count) const { return count > 0 ? offline / count : 0; }
};

// "0m", "41m", "2h 05m".
QString fmtHm(int64_t seconds);
// "01:02:05"; hours grow past two digits.
QString fmtHms(int64_t seconds);
// fraction × 100 with the given decimals and "%".
QString percent(double fraction, int decimals);
// Grade colour of a productivity: ≥ 0.75 emerald, ≥ 0.5 blue, ≥ 0.25 amber, else red.
QColor gradeColour(double productivity);
// The filled share of a productivity meter: never below 6 % once there is any productivity.
double meterFill(double productivity);

enum class StatusKind { pause, reachable, loggedOut, loggedIn, other };
StatusKind statusKind(const QString &status);
QColor statusColour(StatusKind kind);
// Underscores as spaces; "EVENT" for an empty status.
QString prettyStatus(const QString &status);
// The agents with the most reachable time, at most eight.
QList<attendance::AgentAttendanceSummary> topPerformers(const QList<attendance::AgentAttendanceSummary> &rows);

} // namespace attendance_figures
