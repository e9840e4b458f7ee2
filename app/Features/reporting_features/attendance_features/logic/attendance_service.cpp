#include "Features/reporting_features/attendance_features/logic/attendance_service.h"

#include "core/services/shared_pref.h"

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

QList<AttendanceData> AttendanceService::applyFilters(const QList<AttendanceData> &rows,
                                                      const AttendanceFilter &filter) {
    if (!filter.isSet())
        return rows;
    QList<AttendanceData> kept;
    for (const AttendanceData &row : rows) {
        if (filter.startDate || filter.endDate) {
            const QDateTime time = row.eventTime
                                       ? QDateTime::fromString(*row.eventTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                       : QDateTime();
            if (!time.isValid() || (filter.startDate && time < *filter.startDate) ||
                (filter.endDate && time > filter.endDate->addSecs(24 * 3600)))
                continue;
        }
        if (filter.status && !filter.status->isEmpty() && row.status != filter.status)
            continue;
        kept << row;
    }
    return kept;
}
