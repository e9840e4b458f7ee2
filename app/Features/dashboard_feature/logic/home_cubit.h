#pragma once

#include "Features/dashboard_feature/logic/home_state.h"
#include "core/networking/api_result.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class ClockTimer;

// The overview's data: the company's statuses with the agent's current one, and the dashboard answer,
// fetched at once and then every refresh interval on the application clock. At most one fetch is in flight:
// a tick or a Refresh during a fetch is skipped, not queued. A failed fetch keeps the last answer and
// records the failure. The tenant is read once; a stored tenant that is no host name sends nothing, so the
// token never goes to another host. Results that arrive after close are dropped.
class HomeCubit : public Cubit<HomeState> {
public:
    static constexpr std::chrono::milliseconds defaultRefreshInterval{20000};

    explicit HomeCubit(QObject *parent = nullptr);
    HomeCubit(std::chrono::milliseconds refreshInterval, QObject *parent);

    // parseStatuses, then getDashboardData.
    QCoro::Task<void> init();
    // Reads "statuses" and "currentStatus". A missing or unreadable list loads as an empty one, so the
    // dashboard still shows.
    void parseStatuses();
    // One fetch now, then the periodic cycle restarts from its end (also the Refresh action). Nothing while
    // paused.
    QCoro::Task<void> getDashboardData();
    // While the overview is not on screen the cycle stops, so a window in the tray or minimised asks nothing
    // and renders nothing; on return one fetch runs at once and the cycle restarts from its end.
    void setOnScreen(bool onScreen);
    bool isPaused() const { return paused_; }
    // Sets the status at index of the list on the server; on success stores it as "currentStatus" and
    // selects it. Failures change nothing.
    QCoro::Task<void> updateStatus(int index);

    // Takes a fetch's result: a value replaces the answer and clears the failure note, an error sets the
    // note and keeps the answer. Nothing before the statuses are read.
    void showDashboard(ApiResult<dashboard::DashboardResponse> result);

    bool isFetching() const { return isFetching_; }
    bool hasRefreshTimer() const;

protected:
    void onClose() override;

private:
    QCoro::Task<void> fetchData();
    void stopRefreshTimer();

    std::chrono::milliseconds refreshInterval_;
    std::optional<QString> baseUrl_; // none: the stored tenant cannot be asked
    QPointer<ClockTimer> refreshTimer_;
    bool isFetching_ = false;
    bool paused_ = false;
};
