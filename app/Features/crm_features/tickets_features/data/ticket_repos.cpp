/*
 * Turns the ticket calls of ApiService into typed answers: each method starts a request and hands
 * its task, with a reader for the JSON, to a crm helper. Failures leave in two ways, inside the
 * ApiResult from crm::result or as an exception from crm::valueOrThrow, so a caller must be ready
 * for both; AddTicketCubit passes the tasks through crm::settle. The repositories hold a plain
 * pointer to the service, which must outlive them and their running calls.
 */
#include "Features/crm_features/tickets_features/data/ticket_repos.h"

#include "core/networking/api_service.h"

namespace {

// A look-up that reports every failure by throwing.
QCoro::Task<ApiResult<TicketLookupAnswer>> ticketLookupOrThrow(QCoro::Task<HttpResponse> request,
                                                               const char *operation) {
    // A failure leaves as an exception at the co_await below, so the success line runs only with a
    // parsed answer. The operation text is kept as a bare pointer across the wait, so it must be a
    // literal or live as long.
    QCoro::Task<TicketLookupAnswer> reading = crm::valueOrThrow<TicketLookupAnswer>(
        std::move(request), crm::Call::read, &TicketLookupAnswer::fromJson, operation);
    TicketLookupAnswer answer = co_await std::move(reading);
    co_return ApiResult<TicketLookupAnswer>::success(std::move(answer));
}

} // namespace

// A missing search or status filter is passed on as an empty text, so the service sees no
// difference between none and empty.
QCoro::Task<ApiResult<TicketsResponse>> DisplayTicketsRepoImp::getTickets(int page, std::optional<QString> search,
                                                                          std::optional<QString> ticketStatusId) {
    QCoro::Task<TicketsResponse> reading = crm::valueOrThrow<TicketsResponse>(
        api_->getTickets(page, search.value_or(QString()), ticketStatusId.value_or(QString())), crm::Call::read,
        &TicketsResponse::fromJson, "getTickets");
    TicketsResponse response = co_await std::move(reading);
    co_return ApiResult<TicketsResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<crm::Nothing>> DisplayTicketsRepoImp::deleteTicket(int64_t id) {
    // The reader ignores the JSON, so the shape of the answer's body has no say in whether the
    // delete succeeded.
    return crm::result<crm::Nothing>(
        api_->deleteTicket(id), crm::Call::write, [](const Json &) { return crm::Nothing{}; },
        QStringLiteral("Failed to delete ticket"));
}

// Unlike the other three look-ups, this one gives its failure back in the ApiResult.
QCoro::Task<ApiResult<TicketLookupAnswer>> AddTicketRepoImp::getCategory() {
    return crm::result<TicketLookupAnswer>(api_->getTicketCategory(), crm::Call::read, &TicketLookupAnswer::fromJson,
                                           crm::invalidResponseText);
}

QCoro::Task<ApiResult<TicketLookupAnswer>> AddTicketRepoImp::getTicketSeverities() {
    return ticketLookupOrThrow(api_->getTicketsSeverities(), "getTicketSeverities");
}

QCoro::Task<ApiResult<TicketLookupAnswer>> AddTicketRepoImp::getTicketPriority() {
    return ticketLookupOrThrow(api_->getTicketsPriorities(), "getTicketPriority");
}

QCoro::Task<ApiResult<TicketLookupAnswer>> AddTicketRepoImp::getTicketStatus() {
    return ticketLookupOrThrow(api_->getTicketsStatus(), "getTicketStatus");
}

QCoro::Task<ApiResult<TicketsFieldsResponse>> AddTicketRepoImp::getTicketFields() {
    return crm::result<TicketsFieldsResponse>(api_->getTicketFields(), crm::Call::read,
                                              &TicketsFieldsResponse::fromJson, crm::invalidResponseText);
}

QCoro::Task<ApiResult<TicketWriteAnswer>> AddTicketRepoImp::addTicket(AddTicketRequestBody body) {
    return crm::result<TicketWriteAnswer>(api_->addTicket(body.toJson()), crm::Call::write,
                                          &TicketWriteAnswer::fromJson, QStringLiteral("Failed to add ticket"));
}

QCoro::Task<ApiResult<TicketWriteAnswer>> AddTicketRepoImp::editTicket(EditTicketRequestBody body, int64_t id,
                                                                       QStringList clearedKeys) {
    // The body holds null both for a field left unset and for one the agent emptied; only
    // clearedKeys tells the two apart.
    return crm::result<TicketWriteAnswer>(api_->editTicket(body.toJson(), id, clearedKeys), crm::Call::write,
                                          &TicketWriteAnswer::fromJson, QStringLiteral("Failed to update ticket"));
}
