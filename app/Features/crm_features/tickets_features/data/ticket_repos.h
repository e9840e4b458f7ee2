#pragma once

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/tickets_features/data/ticket_records.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class ApiService;

// The tickets list's server operations.
class DisplayTicketsRepo {
public:
    virtual ~DisplayTicketsRepo() = default;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<TicketsResponse>> getTickets(int page, std::optional<QString> search,
                                                               std::optional<QString> ticketStatusId) = 0;
    virtual QCoro::Task<ApiResult<crm::Nothing>> deleteTicket(int64_t id) = 0;
};

class DisplayTicketsRepoImp : public DisplayTicketsRepo {
public:
    explicit DisplayTicketsRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<TicketsResponse>> getTickets(int page, std::optional<QString> search,
                                                       std::optional<QString> ticketStatusId) override;
    // Any 2xx deletes; a refusal carries the server's message, else "Failed to delete ticket".
    QCoro::Task<ApiResult<crm::Nothing>> deleteTicket(int64_t id) override;

private:
    ApiService *api_;
};

// The ticket form's server operations.
class AddTicketRepo {
public:
    virtual ~AddTicketRepo() = default;
    virtual QCoro::Task<ApiResult<TicketLookupAnswer>> getCategory() = 0;
    // The next three throw crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<TicketLookupAnswer>> getTicketSeverities() = 0;
    virtual QCoro::Task<ApiResult<TicketLookupAnswer>> getTicketPriority() = 0;
    virtual QCoro::Task<ApiResult<TicketLookupAnswer>> getTicketStatus() = 0;
    virtual QCoro::Task<ApiResult<TicketsFieldsResponse>> getTicketFields() = 0;
    virtual QCoro::Task<ApiResult<TicketWriteAnswer>> addTicket(AddTicketRequestBody body) = 0;
    virtual QCoro::Task<ApiResult<TicketWriteAnswer>> editTicket(EditTicketRequestBody body, int64_t id,
                                                                 QStringList clearedKeys) = 0;
};

class AddTicketRepoImp : public AddTicketRepo {
public:
    explicit AddTicketRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<TicketLookupAnswer>> getCategory() override;
    QCoro::Task<ApiResult<TicketLookupAnswer>> getTicketSeverities() override;
    QCoro::Task<ApiResult<TicketLookupAnswer>> getTicketPriority() override;
    QCoro::Task<ApiResult<TicketLookupAnswer>> getTicketStatus() override;
    QCoro::Task<ApiResult<TicketsFieldsResponse>> getTicketFields() override;
    // Any 2xx stores the ticket; "status": false in the answer is a refusal with the server's message.
    QCoro::Task<ApiResult<TicketWriteAnswer>> addTicket(AddTicketRequestBody body) override;
    // clearedKeys: keys the agent emptied, sent as null so the server clears them.
    QCoro::Task<ApiResult<TicketWriteAnswer>> editTicket(EditTicketRequestBody body, int64_t id,
                                                         QStringList clearedKeys) override;

private:
    ApiService *api_;
};
