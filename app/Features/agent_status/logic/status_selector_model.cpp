/*
 * Drives the status selector: it holds the statuses, the selection, the server's last word and the
 * elapsed time, and emits changed so that views read them again. start loads the setting and the
 * list, then polls through checkUserStatus, which adopts a different status reported by the
 * server. updateStatus sends the agent's choice. Both ways of changing status end in
 * onStatusChanged, which restarts the elapsed time. choiceEpoch_ and isUpdating_ settle whether a
 * poll or a choice wins, and QPointer guards the coroutines against the model being destroyed
 * while they wait.
 */
#include "Features/agent_status/logic/status_selector_model.h"
#include "core/utils/run_detached.h"

#include "Features/agent_status/data/agent_status_repos.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "services/sip_registration_starter.h"

#include <QPointer>

namespace {

const QString statusesKey = QStringLiteral("statuses");
// StatusCubit and available_status_sync use the same key, so the value must stay an index into the
// stored list.
const QString currentStatusKey = QStringLiteral("currentStatus");
const QString statusChangedAtKey = QStringLiteral("statusChangedAt");
const QString showTimerKey = QStringLiteral("facility_show_status_timer");

// Local time without a zone, with milliseconds: 2025-03-01T09:15:00.250.
QString statusChangeText(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Text without a zone is read as local time, matching what statusChangeText writes. Text that
// cannot be read gives none, and restoreTimer then shows no time.
std::optional<QDateTime> parseStatusChange(const QString &text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

StatusSelectorModel::StatusSelectorModel(QObject *parent) : QObject(parent) {
    // The offline card follows the registration and the firewall message.
    connect(&SipStateManager::instance(), &SipStateManager::stateChanged, this, &StatusSelectorModel::changed);
    connect(&lastFirewallError(), &ValueNotifierBase::changed, this, &StatusSelectorModel::changed);
}

void StatusSelectorModel::start() {
    // Set first, because the polling below checks at once and checkUserStatus returns while
    // active_ is false.
    active_ = true;
    // Comes before loadStatuses, whose restoreTimer reads showStatusTimer_.
    loadSettings();
    loadStatuses();
    startUserStatusPolling();
}

void StatusSelectorModel::stop() {
    // A poll still waiting for its answer tests this flag when it resumes and drops the answer.
    active_ = false;
    if (elapsedTimer_)
        elapsedTimer_->stop();
    if (userStatusTimer_)
        userStatusTimer_->stop();
}

bool StatusSelectorModel::isSipRegistered() {
    return SipServiceFactory::hasInstance() && SipServiceFactory::instance().isRegistered();
}

QString StatusSelectorModel::offlineMessage() const {
    if (isOffline_)
        return QStringLiteral("You are offline. Re-register to resume calls.");
    // An unregistered SIP account brings the card up too; then the firewall message is shown, and
    // blank text counts as no message.
    const QString firewall = lastFirewallError().value().value_or(QString()).trimmed();
    return firewall.isEmpty() ? QStringLiteral("Calls temporarily unavailable.") : firewall;
}

QString StatusSelectorModel::label() const {
    if (serverStatus_)
        return *serverStatus_;
    if (selectedStatus_ && selectedStatus_->name)
        return *selectedStatus_->name;
    return QStringLiteral("Select Status");
}

std::optional<QString> StatusSelectorModel::elapsedText() const {
    if (!showStatusTimer_ || !statusChangedAt_ || elapsed_ < std::chrono::seconds(1))
        return std::nullopt;
    return formatElapsed(elapsed_);
}

bool StatusSelectorModel::isSelected(const Status &status) const {
    // Compares names alone, so a status whose colour or command differs still counts as selected.
    return selectedStatus_ && status.name == selectedStatus_->name;
}

QString StatusSelectorModel::formatElapsed(std::chrono::seconds elapsed) {
    // 7384 seconds give 2 hours and 123 minutes in all, so 123 - 120 = 3 and the text is 2h 3m;
    // 3600 gives 1h 0m.
    const qint64 total = elapsed.count();
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60;
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes - 60 * hours);
    if (minutes < 1)
        return QStringLiteral("%1s").arg(total);
    return QStringLiteral("%1m %2s").arg(minutes).arg(total - 60 * minutes);
}

quint32 StatusSelectorModel::statusColor(const std::optional<QString> &colorWord) {
    const QString word = colorWord.value_or(QString()).toLower();
    if (word == u"green")
        return 0xFF10B981;
    if (word == u"orange")
        return 0xFFFF9800;
    if (word == u"red")
        return 0xFFF44336;
    if (word == u"blue")
        return 0xFF2196F3;
    return defaultColor;
}

void StatusSelectorModel::loadSettings() { showStatusTimer_ = SharedPref::preferences().getBool(showTimerKey); }

void StatusSelectorModel::loadStatuses() {
    const SharedPref &prefs = SharedPref::preferences();
    const std::optional<QString> stored = prefs.getString(statusesKey);
    if (!stored) {
        isLoading_ = false;
        Q_EMIT changed();
        return;
    }
    try {
        const Json list = json::parse(stored->toStdString());
        if (!list.is_array())
            throw json::JsonError("the statuses are not a list");
        QList<Status> statuses;
        for (const Json &entry : list)
            statuses << Status::fromJson(entry);
        const int64_t index = prefs.getInt(currentStatusKey).value_or(0);
        // Replaced only after the whole list was read, so a bad list leaves the earlier statuses.
        statuses_ = statuses;
        // An index outside the list selects nothing here, while StatusCubit falls back to the
        // first status.
        selectedStatus_ =
            index >= 0 && index < statuses_.size() ? std::optional<Status>(statuses_.at(int(index))) : std::nullopt;
        isLoading_ = false;
        restoreTimer();
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Error loading statuses: ") + errorText(error));
        isLoading_ = false;
    }
    Q_EMIT changed();
}

void StatusSelectorModel::startUserStatusPolling() {
    if (userStatusTimer_) {
        userStatusTimer_->stop();
        userStatusTimer_->deleteLater();
    }
    QPointer<StatusSelectorModel> self(this);
    auto poll = [self] {
        if (self)
            runDetached(self->checkUserStatus());
    };
    poll();
    userStatusTimer_ = timers::periodic(this, pollInterval, poll);
}

QCoro::Task<void> StatusSelectorModel::checkUserStatus() {
    if (isCheckingStatus_ || !active_)
        co_return;
    std::shared_ptr<ApiService> api = openAgentStatusApi();
    if (!api)
        co_return;
    QPointer<StatusSelectorModel> self(this);
    // Set after the early returns: they would otherwise leave it set and block the later polls.
    isCheckingStatus_ = true;
    // A choice takes the count from, say, 4 to 5 when sent and to 6 when settled. A poll begun at
    // 4 is dropped at 5 or 6; one begun at 5 is dropped by isUpdating_ until the choice settles,
    // and by the count afterwards.
    const quint64 epoch = choiceEpoch_;
    UserStatusRepoImp repo(api);
    QCoro::Task<ApiResult<UserStatusResponse>> request = repo.getUserStatus();
    const ApiResult<UserStatusResponse> result = co_await std::move(request);
    if (!self)
        co_return;
    // Cleared before the checks below, so a dropped or failed answer does not stop the next poll.
    isCheckingStatus_ = false;
    if (!active_ || !result.value())
        co_return;
    // Asked before the agent's latest choice was settled: the server may not have known it yet.
    if (epoch != choiceEpoch_ || isUpdating_)
        co_return;
    const std::optional<QString> data = result.value()->data;
    const bool offline = data && data->toLower() == u"offline";
    isOffline_ = offline;
    serverStatus_ = data;
    // Announced before the search, so the label follows the server's text even when no listed
    // status has that name.
    Q_EMIT changed();
    // Offline or missing text leaves the selection, its stored index and the elapsed time alone.
    if (offline || !data)
        co_return;
    for (int i = 0; i < statuses_.size(); ++i) {
        const Status &status = statuses_.at(i);
        if (status.name.value_or(QString()).toLower() != data->toLower())
            continue;
        // Without this return each poll would restart the elapsed time of an unchanged status.
        if (selectedStatus_ && status.name == selectedStatus_->name)
            co_return;
        selectedStatus_ = status;
        storeCurrentStatus(status);
        onStatusChanged();
        Q_EMIT changed();
        co_return;
    }
}

QCoro::Task<void> StatusSelectorModel::updateStatus(Status status) {
    if (isUpdating_ || !status.name || !status.command)
        co_return;
    std::shared_ptr<ApiService> api = openAgentStatusApi();
    if (!api)
        co_return;
    QPointer<StatusSelectorModel> self(this);
    isUpdating_ = true;
    ++choiceEpoch_;
    Q_EMIT changed();
    UpdateStatusRepoImp repo(api);
    const UpdateStatusRequestBody body{*status.name, *status.command};
    QCoro::Task<ApiResult<Json>> request = repo.updateStatus(body);
    const ApiResult<Json> result = co_await std::move(request);
    if (!self)
        co_return;
    ++choiceEpoch_;
    if (result.value()) {
        const int index = int(statuses_.indexOf(status));
        // isUpdating_ stays true during the write, so a poll answer arriving in between is still
        // dropped.
        QCoro::Task<void> write = SharedPref::preferences().setInt(currentStatusKey, index);
        co_await std::move(write);
        if (!self)
            co_return;
        selectedStatus_ = status;
        // The server has confirmed it: the label no longer shows the status just left.
        serverStatus_ = status.name;
        onStatusChanged();
    } else if (result.error()) {
        printLine(QStringLiteral("Error updating status: ") + result.error()->message.value_or(QString()));
    }
    isUpdating_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> StatusSelectorModel::retryRegistration() {
    if (isRetrying_)
        co_return;
    QPointer<StatusSelectorModel> self(this);
    isRetrying_ = true;
    Q_EMIT changed();
    SipServiceFactory::sipUaHelper();
    QCoro::Task<void> run = registerSipUA();
    co_await std::move(run);
    if (!self)
        co_return;
    isRetrying_ = false;
    Q_EMIT changed();
}

void StatusSelectorModel::storeCurrentStatus(const Status &status) {
    runDetached(SharedPref::preferences().setInt(currentStatusKey, statuses_.indexOf(status)));
}

void StatusSelectorModel::onStatusChanged() {
    statusChangedAt_ = Clock::instance().now();
    elapsed_ = std::chrono::seconds(0);
    // Saved before stopTimerIfDisabled, which clears statusChangedAt_ when the timer is off. The
    // change time is thus stored in both cases, and restoreTimer can pick it up once the setting
    // is turned on.
    runDetached(SharedPref::preferences().setString(statusChangedAtKey, statusChangeText(*statusChangedAt_)));
    stopTimerIfDisabled();
    if (showStatusTimer_)
        startTimerTick();
}

void StatusSelectorModel::syncTimerSetting() {
    const bool show = SharedPref::preferences().getBool(showTimerKey);
    // The view calls this on every render, so without this return each render would restart the
    // timer. Neither branch below emits changed, which would lead back into render.
    if (show == showStatusTimer_)
        return;
    showStatusTimer_ = show;
    if (show)
        restoreTimer();
    else
        stopTimerIfDisabled();
}

void StatusSelectorModel::stopTimerIfDisabled() {
    if (showStatusTimer_)
        return;
    if (elapsedTimer_)
        elapsedTimer_->stop();
    statusChangedAt_.reset();
    elapsed_ = std::chrono::seconds(0);
}

void StatusSelectorModel::restoreTimer() {
    if (elapsedTimer_)
        elapsedTimer_->stop();
    statusChangedAt_.reset();
    elapsed_ = std::chrono::seconds(0);
    if (!showStatusTimer_)
        return;
    const std::optional<QString> stored = SharedPref::preferences().getString(statusChangedAtKey);
    const std::optional<QDateTime> at = stored ? parseStatusChange(*stored) : std::nullopt;
    if (!at)
        return;
    statusChangedAt_ = at;
    elapsed_ = std::chrono::seconds(at->secsTo(Clock::instance().now()));
    startTimerTick();
}

void StatusSelectorModel::startTimerTick() {
    if (elapsedTimer_) {
        elapsedTimer_->stop();
        elapsedTimer_->deleteLater();
    }
    QPointer<StatusSelectorModel> self(this);
    elapsedTimer_ = timers::periodic(this, std::chrono::seconds(1), [self] {
        if (self)
            self->tick();
    });
}

void StatusSelectorModel::tick() {
    if (!active_ || !statusChangedAt_)
        return;
    // Taken from the start time, not counted up, so late ticks add no drift.
    elapsed_ = std::chrono::seconds(statusChangedAt_->secsTo(Clock::instance().now()));
    Q_EMIT changed();
}
