#pragma once

#include "Features/reporting_features/attendance_features/data/attendance_models.h"

// The older attendance path's stored filter and how it narrows the event rows.
class AttendanceService {
public:
    static inline const QString lastFilterKey = QStringLiteral("last_attendance_filter");

    // The empty filter when nothing, or something unreadable, is stored.
    attendance::AttendanceFilter getLastFilter() const;
    // An unset filter keeps every row; else a row needs an event time inside the dates (the end day counts
    // whole), compared on the local wall clock, and, when a status is given, exactly that status.
    static QList<attendance::AttendanceData> applyFilters(const QList<attendance::AttendanceData> &rows,
                                                          const attendance::AttendanceFilter &filter);
};
