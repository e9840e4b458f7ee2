#include "Features/reporting_features/attendance_features/logic/attendance_service.h"

#include "Features/crm_features/shared/data/call_time.h"
#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "core/services/shared_pref.h"

#include <QStringList>

using attendance::AttendanceData;
using attendance::AttendanceFilter;

AttendanceFilter AttendanceService::getLastFilter() const {
    const std::optional<QString> stored = SharedPref::preferences().getString(lastFilterKey);
    if (!stored)
        return {};
    const std::optional<Json> decoded = json::tryParse(stored->toStdString());
    if (!decoded || !decoded->is_object())
        return {};
    try {
        return AttendanceFilter::fromJson(*decoded);
    } catch (const json::JsonError &) {
        return {};
    }
}

namespace {

// An event time "yyyy-MM-dd HH:mm:ss" as the wall clock it shows (see DateRangeDraft::wallClock): read as a local
// time, one in a daylight-saving gap would be invalid. None when it does not read.
std::optional<QDateTime> attendanceEventWallClock(const std::optional<QString> &text) {
    const QStringList parts = text ? text->split(QLatin1Char(' ')) : QStringList();
    if (parts.size() != 2)
        return std::nullopt;
    const QDate day = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return DateRangeDraft::wallClock(day, time);
}

// A filter end on this computer's wall clock. The first moment of a day is that day's 00:00, also where the day
// begins in a daylight-saving gap and its clock starts at 01:00.
QDateTime attendanceFilterWallClock(const QDateTime &moment) {
    const QDateTime wall = call_time::localWallClock(moment);
    const QDateTime midnight = DateRangeDraft::wallClock(wall.date(), QTime(0, 0));
    return call_time::momentOfLocalWallClock(midnight) == moment ? midnight : wall;
}

} // namespace

QList<AttendanceData> AttendanceService::applyFilters(const QList<AttendanceData> &rows,
                                                      const AttendanceFilter &filter) {
    if (!filter.isSet())
        return rows;
    // The filter's ends are moments; they and the rows are compared on this computer's wall clock, so a row
    // belongs to the day its own date says. The end day counts whole: a calendar day on, not 24 hours, as a
    // day with a change of the clocks has 23 or 25.
    const std::optional<QDateTime> start =
        filter.startDate ? std::optional<QDateTime>(attendanceFilterWallClock(*filter.startDate)) : std::nullopt;
    const std::optional<QDateTime> end =
        filter.endDate ? std::optional<QDateTime>(attendanceFilterWallClock(*filter.endDate).addDays(1)) : std::nullopt;
    QList<AttendanceData> kept;
    for (const AttendanceData &row : rows) {
        if (start || end) {
            const std::optional<QDateTime> time = attendanceEventWallClock(row.eventTime);
            if (!time || (start && *time < *start) || (end && *time > *end))
                continue;
        }
        if (filter.status && !filter.status->isEmpty() && row.status != filter.status)
            continue;
        kept << row;
    }
    return kept;
}
