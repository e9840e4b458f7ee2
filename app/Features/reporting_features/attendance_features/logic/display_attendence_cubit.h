#pragma once

#include "Features/reporting_features/attendance_features/data/display_attendance_repo.h"
#include "Features/reporting_features/attendance_features/logic/attendance_service.h"
#include "core/utils/cubit.h"

#include <QCoroTask>

#include <memory>

struct DisplayAttendenceState {
    bool isLoading = false;
    std::optional<QString> error;
    QList<attendance::AttendanceData> attendanceList;
    QList<attendance::AttendanceData> filteredList;
    std::optional<AgentUserResponse> agentUserList;
    std::optional<GroupsResponse> groupsList;
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    std::optional<attendance::AttendanceFilter> currentFilter;
    bool hasDateFilter = false;
    friend bool operator==(const DisplayAttendenceState &, const DisplayAttendenceState &) = default;
};

// The older attendance report: today's raw events, the agent and group lists, then the stored filter applied
// to the rows. Kept for the attendance page to provide; the page itself reads WindowsAttendanceCubit.
class DisplayAttendenceCubit : public Cubit<DisplayAttendenceState> {
public:
    using State = DisplayAttendenceState;

    explicit DisplayAttendenceCubit(AttendanceService service, QObject *parent = nullptr);
    ~DisplayAttendenceCubit() override;

    QCoro::Task<void> fetchAttendance(QString dateRange);
    QCoro::Task<void> fetchUsersAndGroups();
    QCoro::Task<void> loadInitialFilterState();

private:
    QCoro::Task<void> init();
    State next() const;
    // Publishes the loading flag, the error cleared.
    void startLoading();

    AttendanceService service_;
    std::unique_ptr<DisplayAttendanceRepo> repo_;
};
