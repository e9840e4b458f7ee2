#pragma once

#include "Features/crm_features/outbound_features/data/outbound_response.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

class ApiService;

// The outbound list's server operation.
class DisplayOutBoundRepo {
public:
    virtual ~DisplayOutBoundRepo() = default;
    // Throws crm::UnexpectedError on every failure; never returns one.
    virtual QCoro::Task<ApiResult<OutboundResponse>> getOutbound(int page, std::optional<QString> startDate,
                                                                 std::optional<QString> endDate,
                                                                 std::optional<QString> search) = 0;
};

class DisplayOutboundRepoImp : public DisplayOutBoundRepo {
public:
    explicit DisplayOutboundRepoImp(ApiService &api) : api_(&api) {}

    // GET /reporting/outbound with the date range (both ends, or none), the search and the page.
    QCoro::Task<ApiResult<OutboundResponse>> getOutbound(int page, std::optional<QString> startDate,
                                                         std::optional<QString> endDate,
                                                         std::optional<QString> search) override;

private:
    ApiService *api_;
};
