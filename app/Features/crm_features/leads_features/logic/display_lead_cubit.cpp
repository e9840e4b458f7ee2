/*
 * Connects the shared CRM list logic to leads: leadsSource fills a CrmListSource with coroutines
 * that load a page, load the statuses and delete a row, and with the way to get rows from an
 * answer. The coroutines take the ApiService as a shared pointer by value, so the service outlives
 * their requests.
 */
#include "Features/crm_features/leads_features/logic/display_lead_cubit.h"

#include "Features/crm_features/shared/data/dial_repo_imp.h"

namespace {

using LeadsListSource = CrmListSource<Lead, LeadsResponse>;

QCoro::Task<ApiResult<LeadsResponse>> loadLeadsPage(std::shared_ptr<ApiService> api,
                                                    LeadsListSource::PageRequest request) {
    // A local of the coroutine lives across the await, so the repository outlasts the task it
    // started.
    DialRepoImp repository(*api);
    QCoro::Task<ApiResult<LeadsResponse>> loading =
        repository.getLeads(request.page, request.search, request.statusIds);
    co_return co_await std::move(loading);
}

QCoro::Task<ApiResult<crm::TextEntries>> loadLeadStatusEntries(std::shared_ptr<ApiService> api, std::function<bool()>) {
    DialRepoImp repository(*api);
    QCoro::Task<ApiResult<LeadsStatusResponse>> loading = repository.getLeadStatuses();
    const ApiResult<LeadsStatusResponse> answer = co_await std::move(loading);
    if (!answer.value())
        co_return ApiResult<crm::TextEntries>::failure(*answer.error());
    // An answer without the look-up counts as an empty success, so missing statuses do not show as
    // an error.
    co_return ApiResult<crm::TextEntries>::success(answer.value()->user().value_or(crm::TextEntries()));
}

QCoro::Task<ApiResult<crm::Nothing>> deleteLeadRow(std::shared_ptr<ApiService> api, int64_t id) {
    DialRepoImp repository(*api);
    QCoro::Task<ApiResult<crm::Nothing>> deleting = repository.deleteLead(id);
    co_return co_await std::move(deleting);
}

} // namespace

LeadsListSource DisplayLeadCubit::leadsSource() {
    LeadsListSource source;
    source.loadPage = loadLeadsPage;
    source.rowsOf = [](const LeadsResponse &response) { return response.leads(); };
    source.loadStatuses = loadLeadStatusEntries;
    source.deleteRow = deleteLeadRow;
    return source;
}

// Starts in the body, once the base has the source that the first loads need.
DisplayLeadCubit::DisplayLeadCubit(QObject *parent) : CrmListCubit(leadsSource(), parent) { start(); }
