#pragma once

#include "Features/auth_feature/data/models/login_response.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class ClockTimer;

// What the dial panel's compact status selector shows and does: the company's statuses from the
// preference store, the agent's choice sent to the server, a poll of the server's status every 3
// seconds, the time spent in the current status and the SIP registration's Retry. Views render it
// and call its operations; changed announces every change.
//
// Polls never overlap, and a poll that was under way while the agent chose a status is dropped, so
// a stale answer never puts back the status the agent just left.
class StatusSelectorModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval{3};
    static constexpr quint32 defaultColor = 0xFF5FB141;

    explicit StatusSelectorModel(QObject *parent = nullptr);

    // Reads the settings and the statuses, then polls at once and every 3 seconds.
    void start();
    // Stops the poll and the tick; requests under way change nothing any more.
    void stop();

    const QList<Status> &statuses() const { return statuses_; }
    const std::optional<Status> &selectedStatus() const { return selectedStatus_; }
    bool isLoading() const { return isLoading_; }
    bool isUpdating() const { return isUpdating_; }
    bool isRetrying() const { return isRetrying_; }
    bool isOffline() const { return isOffline_; }
    bool isCheckingStatus() const { return isCheckingStatus_; }
    const std::optional<QString> &serverStatus() const { return serverStatus_; }
    const std::optional<QDateTime> &statusChangedAt() const { return statusChangedAt_; }
    std::chrono::seconds elapsed() const { return elapsed_; }
    bool showStatusTimer() const { return showStatusTimer_; }

    // The shared SIP user agent exists and is registered.
    static bool isSipRegistered();
    bool showsOfflineCard() const { return !isSipRegistered() || isOffline_; }
    // The offline card's line under its title.
    QString offlineMessage() const;
    // The server's text, else the selected status's name, else "Select Status".
    QString label() const;
    // The time in the current status, when the timer is on and at least a second has passed.
    std::optional<QString> elapsedText() const;
    quint32 selectedColor() const { return statusColor(selectedStatus_ ? selectedStatus_->color : std::nullopt); }
    bool isSelected(const Status &status) const;

    // 1h 2m, 2m 5s or 45s.
    static QString formatElapsed(std::chrono::seconds elapsed);
    // The colour of a status's colour word; the brand green for anything else.
    static quint32 statusColor(const std::optional<QString> &colorWord);

    // Follows the status-timer setting; the view calls it before every render.
    void syncTimerSetting();

    QCoro::Task<void> checkUserStatus();
    // Sends the choice; only a confirmed one is selected and stored. Never throws.
    QCoro::Task<void> updateStatus(Status status);
    // Runs the SIP registration starter, one run at a time. Never throws.
    QCoro::Task<void> retryRegistration();

Q_SIGNALS:
    void changed();

private:
    void loadSettings();
    void loadStatuses();
    void startUserStatusPolling();
    void onStatusChanged();
    void stopTimerIfDisabled();
    void restoreTimer();
    void startTimerTick();
    void tick();
    void storeCurrentStatus(const Status &status);

    QList<Status> statuses_;
    std::optional<Status> selectedStatus_;
    bool isLoading_ = true;
    bool isUpdating_ = false;
    bool isRetrying_ = false;
    bool isOffline_ = false;
    bool isCheckingStatus_ = false;
    std::optional<QString> serverStatus_;
    std::optional<QDateTime> statusChangedAt_;
    std::chrono::seconds elapsed_{0};
    bool showStatusTimer_ = false;
    bool active_ = false;
    ClockTimer *userStatusTimer_ = nullptr;
    ClockTimer *elapsedTimer_ = nullptr;
    // Bumped when a choice starts and when it ends: a poll answer from another epoch is stale.
    quint64 choiceEpoch_ = 0;
};
