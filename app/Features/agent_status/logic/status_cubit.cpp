/*
 * Loads the stored statuses, tracks the selected one and announces the result as a StatusState.
 * parseStatuses fills the list and the selection from the preference store; updateStatus sends a
 * new choice, then selects, stores and announces it once the server has accepted it. An update
 * that is refused or cannot be sent emits nothing, so views keep the state they had.
 */
#include "Features/agent_status/logic/status_cubit.h"

#include "Features/agent_status/data/agent_status_repos.h"
#include "core/services/shared_pref.h"

#include <QPointer>

void StatusCubit::parseStatuses() {
    emit(StatusState{StatusState::Kind::loading, {}, {}});
    const SharedPref &prefs = SharedPref::preferences();
    const std::optional<QString> stored = prefs.getString(QStringLiteral("statuses"));
    if (!stored) {
        emit(StatusState{StatusState::Kind::error, {}, {}});
        return;
    }
    try {
        const Json list = json::parse(stored->toStdString());
        if (!list.is_array())
            throw json::JsonError("the statuses are not a list");
        QList<Status> statuses;
        for (const Json &entry : list) {
            if (!entry.is_object())
                throw json::JsonError("a status is not an object");
            statuses << Status::fromJson(entry);
        }
        // Assigned only after the whole list was read, so a bad entry leaves the previous list in
        // place.
        statuses_ = statuses;
        const int64_t index = prefs.getInt(QStringLiteral("currentStatus")).value_or(0);
        // With three statuses a stored 3 falls back to the first one; nothing stored counts as 0.
        if (index < 0 || index >= statuses_.size()) {
            if (!statuses_.isEmpty())
                selected_ = statuses_.constFirst();
        } else {
            selected_ = statuses_.at(int(index));
        }
        emit(StatusState{StatusState::Kind::loaded, statuses_, selected_});
    } catch (const std::exception &) {
        emit(StatusState{StatusState::Kind::error, {}, {}});
    }
}

QCoro::Task<void> StatusCubit::updateStatus(Status status) {
    if (!status.name || !status.command)
        co_return;
    std::shared_ptr<ApiService> api = openAgentStatusApi();
    if (!api)
        co_return;
    QPointer<StatusCubit> self(this);
    UpdateStatusRepoImp repo(api);
    const UpdateStatusRequestBody body{*status.name, *status.command};
    QCoro::Task<ApiResult<Json>> request = repo.updateStatus(body);
    const ApiResult<Json> result = co_await std::move(request);
    // self is tested first, because the cubit may be gone after the wait and isClosed is its own
    // method.
    if (!self || isClosed() || !result.value())
        co_return;
    selected_ = status;
    const int index = int(statuses_.indexOf(status));
    co_await SharedPref::preferences().setInt(QStringLiteral("currentStatus"), index);
    // Storing waits too, so the cubit must be checked again before emit.
    if (!self)
        co_return;
    emit(StatusState{StatusState::Kind::loaded, statuses_, selected_});
}
