/*
 * Runs the server operations of one call-log page and publishes each step as a new state snapshot.
 * An operation follows one path: stop if closed, emit the busy flag, open the API, await the
 * settled request, check that the cubit is still there, then emit the outcome. Both form loads
 * share loadInto, and create and update share save. Lead searches keep their own busy flag, error
 * text and counter, so they can overlap a load or a save.
 */
#include "Features/crm_features/call_logs_features/logic/add_call_log_cubit.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/data/dial_repo_imp.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_service.h"

#include <QPointer>

#include <functional>

namespace {

// Works on a copy, so whatever the change does not touch carries over from the given state into
// the next snapshot.
template <typename Change>
AddCallLogState changed(const AddCallLogState &state, Change change) {
    AddCallLogState next = state;
    change(next);
    return next;
}

// The steps both loads share: the start, the session, the request, then the failure or the answer applied.
template <typename Answer>
QCoro::Task<void> loadInto(AddCallLogCubit *cubit, std::function<QCoro::Task<ApiResult<Answer>>(DialRepoImp &)> request,
                           std::function<void(AddCallLogState &, const Answer &)> apply) {
    if (cubit->isClosed())
        co_return;
    cubit->emit(changed(cubit->state(), [](AddCallLogState &s) {
        s.isLoading = true;
        s.errorMessage.clear();
    }));
    // Held in the coroutine's frame, so the service outlives the await that the repository's
    // request depends on.
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        cubit->emit(changed(cubit->state(), [](AddCallLogState &s) {
            s.errorMessage = crmMissingSessionText;
            s.isLoading = false;
        }));
        co_return;
    }
    // The page may destroy the cubit while the request is out. The QPointer then turns null, and
    // it has to be tested before isClosed(), which would otherwise be called on a dead object.
    QPointer<CubitBase> self(cubit);
    DialRepoImp repository(*api);
    QCoro::Task<crm::Settled<Answer>> loading = crm::settle(request(repository));
    const crm::Settled<Answer> outcome = co_await std::move(loading);
    if (!self || cubit->isClosed())
        co_return;
    const std::optional<QString> failure = outcome.failureText();
    // The state is read again after the await, not kept from the start, so a lead search that
    // finished in between is not overwritten.
    cubit->emit(changed(cubit->state(), [&](AddCallLogState &s) {
        if (failure)
            s.errorMessage = *failure;
        else
            apply(s, *outcome.value());
        s.isLoading = false;
        if (!failure)
            s.errorMessage.clear();
    }));
}

} // namespace

// Only keys the answer really holds replace the state. Without the checks a missing "fields" would
// come back as an empty list and wipe fields loaded earlier.
QCoro::Task<void> AddCallLogCubit::fetchFields() {
    return loadInto<CallLogsFieldsResponse>(
        this, [](DialRepoImp &repository) { return repository.getCallLogFields(); },
        [](AddCallLogState &s, const CallLogsFieldsResponse &answer) {
            if (!answer.data())
                return;
            if (answer.data()->value("fields"))
                s.fields = answer.fields();
            if (answer.data()->value("field_map"))
                s.fieldMap = answer.fieldMap();
        });
}

// The id is captured by value and loadInto takes both functions by value, so they stay alive in
// its frame while the request is out.
QCoro::Task<void> AddCallLogCubit::getCallLog(int64_t id) {
    return loadInto<GetCallLogResponse>(
        this, [id](DialRepoImp &repository) { return repository.getCallLog(id); },
        [](AddCallLogState &s, const GetCallLogResponse &answer) {
            if (const auto stored = answer.callLog())
                s.callLogData = *stored;
            if (answer.data() && answer.data()->value("fields"))
                s.fields = answer.fields();
        });
}

QCoro::Task<void> AddCallLogCubit::fetchLeads(std::optional<QString> search) {
    if (isClosed())
        co_return;
    // Numbers this search. If search 1 answers after search 2 has started, 1 no longer equals
    // leadRequest_ and its answer is dropped, leaving the loading flag to search 2.
    const quint64 request = ++leadRequest_;
    emit(changed(state(), [](AddCallLogState &s) { s.isLeadsLoading = true; }));
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        emit(changed(state(), [](AddCallLogState &s) {
            s.leads = QList<Lead>();
            s.leadsError = crmMissingSessionText;
            s.isLeadsLoading = false;
        }));
        co_return;
    }
    QPointer<CubitBase> self(this);
    DialRepoImp repository(*api);
    // " ann " searches for "ann"; a term of spaces only is sent as no term at all.
    const std::optional<QString> term =
        search && !search->trimmed().isEmpty() ? std::optional<QString>(search->trimmed()) : std::nullopt;
    QCoro::Task<crm::Settled<LeadsResponse>> loading = crm::settle(repository.getLeads(1, term));
    const crm::Settled<LeadsResponse> outcome = co_await std::move(loading);
    if (!self || isClosed() || request != leadRequest_)
        co_return;
    emit(changed(state(), [&](AddCallLogState &s) {
        // A failed search shows no leads rather than the previous search's under the new text.
        const LeadsResponse *answer = outcome.value();
        s.leads = answer ? answer->leads() : QList<Lead>();
        s.leadsError = answer ? QString() : outcome.failureText().value_or(QString());
        // An empty leadsError means the search succeeded, so a failure without a text of its own
        // gets the general one.
        if (!answer && s.leadsError.isEmpty())
            s.leadsError = crm::unknownErrorText;
        s.isLeadsLoading = false;
    }));
}

// Raising the counter makes a search still out fail its comparison. That search will then not
// lower the loading flag either, so it is lowered here; the leads already shown stay.
void AddCallLogCubit::stopLeadSearches() {
    ++leadRequest_;
    if (state().isLeadsLoading)
        emit(changed(state(), [](AddCallLogState &s) { s.isLeadsLoading = false; }));
}

QCoro::Task<void> AddCallLogCubit::addCallLog(Json payload) { return save(std::nullopt, std::move(payload), {}); }

QCoro::Task<void> AddCallLogCubit::editCallLog(int64_t id, Json payload, QStringList clearedKeys) {
    return save(id, std::move(payload), std::move(clearedKeys));
}

// An id means update, none means create. The previous success is reset at the start so that
// listeners do not take it for the outcome of this save.
QCoro::Task<void> AddCallLogCubit::save(std::optional<int64_t> id, Json payload, QStringList clearedKeys) {
    if (isClosed())
        co_return;
    emit(changed(state(), [](AddCallLogState &s) {
        s.isSubmitting = true;
        s.errorMessage.clear();
        s.isSuccess = false;
    }));
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        emit(changed(state(), [](AddCallLogState &s) {
            s.isSubmitting = false;
            s.errorMessage = crmMissingSessionText;
        }));
        co_return;
    }
    QPointer<CubitBase> self(this);
    DialRepoImp repository(*api);
    std::optional<QString> failure;
    // The two answers differ in type, so each branch awaits its own task and keeps only the
    // failure text, the one thing the state needs.
    if (id) {
        QCoro::Task<crm::Settled<EditCallLogResponse>> saving =
            crm::settle(repository.editCallLog(std::move(payload), *id, std::move(clearedKeys)));
        failure = (co_await std::move(saving)).failureText();
    } else {
        QCoro::Task<crm::Settled<AddCallLogResponse>> saving = crm::settle(repository.addCallLog(std::move(payload)));
        failure = (co_await std::move(saving)).failureText();
    }
    if (!self || isClosed())
        co_return;
    emit(changed(state(), [&](AddCallLogState &s) {
        s.isSubmitting = false;
        s.isSuccess = !failure;
        s.errorMessage = failure.value_or(QString());
    }));
}
