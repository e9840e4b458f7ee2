#pragma once

#include "Features/reporting_features/attendance_features/data/attendance_summary_models.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

class ApiService;

struct WindowsAttendanceState {
    // Whole local days: the range runs from the first day's 00:00:00 to the last day's 23:59:59, written as
    // text. Never a local QDateTime, which is invalid on a day whose daylight saving starts at midnight.
    std::optional<QDate> fromDate;
    std::optional<QDate> toDate;
    std::optional<int64_t> selectedAgentId;
    std::optional<int64_t> selectedGroupId;
    QList<attendance::AttendanceAgent> agents;
    QList<attendance::AttendanceGroup> groups;
    QList<attendance::AgentAttendanceSummary> summary;
    attendance::AttendanceLogsPage logs;
    bool isSummaryLoading = false;
    bool isLogsLoading = false;
    std::optional<QString> error; // lives for one snapshot
    int page = 1;
    int perPage = 15;
    // The latest load of each part failed; kept until that part loads again, so the page can offer Retry.
    // A failed summary also empties `summary`: no figures are shown that answered another filter.
    std::optional<QString> summaryFailure;
    std::optional<QString> logsFailure;

    // "yyyy-MM-dd HH:mm:ss - yyyy-MM-dd HH:mm:ss" when both ends are set.
    std::optional<QString> dateRangeText() const;
    friend bool operator==(const WindowsAttendanceState &, const WindowsAttendanceState &) = default;
};

// The attendance report of one page: today's range at start, the summary and one page of the event log loaded
// side by side, agent and group filters. Each part keeps a request generation: an answer to a superseded
// request is dropped, and the part's loading flag stays on while any of its requests runs.
class WindowsAttendanceCubit : public Cubit<WindowsAttendanceState> {
public:
    using State = WindowsAttendanceState;

    // Puts the stored token on the shared client and starts bootstrap.
    explicit WindowsAttendanceCubit(QObject *parent = nullptr);
    ~WindowsAttendanceCubit() override;

    QCoro::Task<void> bootstrap();
    QCoro::Task<void> refresh();
    // Only the calendar days count: the start from 00:00:00, the end to 23:59:59.
    QCoro::Task<void> setDateRange(QDate start, QDate end);
    QCoro::Task<void> setAgent(std::optional<int64_t> id);
    QCoro::Task<void> setGroup(std::optional<int64_t> id);
    QCoro::Task<void> clearFilters();
    QCoro::Task<void> goToPage(int page);

private:
    QCoro::Task<void> loadSummary();
    QCoro::Task<void> loadLogs();
    QCoro::Task<void> changeFilters(State next);
    State next() const;

    std::shared_ptr<ApiService> api_;
    int summaryRunning_ = 0;
    int logsRunning_ = 0;
    quint64 summaryGeneration_ = 0;
    quint64 logsGeneration_ = 0;
};
