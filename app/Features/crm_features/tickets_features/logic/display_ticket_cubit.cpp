/*
 * Adapts the tickets endpoints to the shared CRM list holder and turns a status text into a filter
 * change. ticketsSource bundles the callbacks the holder is given: page load, row extraction,
 * status load and row deletion. The network callbacks are coroutines that take the ApiService by
 * shared pointer, so it outlives their suspension, and failures come back as ApiResult values.
 * Filtering goes through the holder's own select and clear calls, so no filter state is kept here.
 */
#include "Features/crm_features/tickets_features/logic/display_ticket_cubit.h"

#include "Features/crm_features/tickets_features/data/ticket_repos.h"
#include "core/networking/api_service.h"

namespace {

using TicketsListSource = CrmListSource<Ticket, TicketsResponse>;

QCoro::Task<ApiResult<TicketsResponse>> loadTicketsPage(std::shared_ptr<ApiService> api,
                                                        TicketsListSource::PageRequest request) {
    std::optional<QString> statusId;
    // Just the first selected id reaches the request; with none selected, statusId stays unset and
    // the page is not narrowed.
    if (!request.statusIds.isEmpty())
        statusId = QString::number(request.statusIds.constFirst());
    DisplayTicketsRepoImp repository(*api);
    QCoro::Task<ApiResult<TicketsResponse>> loading = repository.getTickets(request.page, request.search, statusId);
    co_return co_await std::move(loading);
}

QCoro::Task<ApiResult<crm::TextEntries>> loadTicketStatuses(std::shared_ptr<ApiService> api, std::function<bool()>) {
    QCoro::Task<HttpResponse> request = api->getTicketsStatus();
    QCoro::Task<ApiResult<TicketLookupAnswer>> loading = crm::result<TicketLookupAnswer>(
        std::move(request), crm::Call::read, &TicketLookupAnswer::fromJson, QStringLiteral("Invalid status response"));
    const ApiResult<TicketLookupAnswer> answer = co_await std::move(loading);
    if (!answer.value())
        co_return ApiResult<crm::TextEntries>::failure(*answer.error());
    // An answer that parses but yields no user entries is reported as a failure, so it is not
    // mistaken for an empty status list.
    const std::optional<crm::TextEntries> user = answer.value()->user();
    if (!user)
        co_return ApiResult<crm::TextEntries>::failure(
            ApiErrorModel{QStringLiteral("Invalid status response"), std::nullopt});
    co_return ApiResult<crm::TextEntries>::success(*user);
}

QCoro::Task<ApiResult<crm::Nothing>> deleteTicketRow(std::shared_ptr<ApiService> api, int64_t id) {
    DisplayTicketsRepoImp repository(*api);
    QCoro::Task<ApiResult<crm::Nothing>> deleting = repository.deleteTicket(id);
    co_return co_await std::move(deleting);
}

} // namespace

TicketsListSource DisplayTicketCubit::ticketsSource() {
    TicketsListSource source;
    source.loadPage = loadTicketsPage;
    source.rowsOf = [](const TicketsResponse &response) { return response.tickets(); };
    source.loadStatuses = loadTicketStatuses;
    source.deleteRow = deleteTicketRow;
    return source;
}

DisplayTicketCubit::DisplayTicketCubit(QObject *parent) : CrmListCubit(ticketsSource(), parent) { start(); }

void DisplayTicketCubit::filterByStatus(const QString &text) {
    const QString key = text.trimmed().toLower();
    if (key.isEmpty() || key == u"all") {
        clearStatusFilters();
        return;
    }
    bool isNumber = false;
    const qlonglong number = text.trimmed().toLongLong(&isNumber);
    // Numbers win over names: "3" selects id 3 without a look in the loaded statuses, while "0" or
    // "-2" goes on to the name comparison.
    if (isNumber && number >= 1) {
        selectStatusFilter(number);
        return;
    }
    for (const TicketStatusFilter &status : state().statuses) {
        if (status.id > 0 && status.name.trimmed().toLower() == key) {
            selectStatusFilter(status.id);
            return;
        }
    }
}
