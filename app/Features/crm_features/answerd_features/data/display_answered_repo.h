#pragma once

#include "Features/crm_features/answerd_features/data/answered_response.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

class ApiService;

// The answered list's server operation.
class DisplayAnsweredRepo {
public:
    virtual ~DisplayAnsweredRepo() = default;
    // Throws crm::UnexpectedError on every failure; never returns one.
    virtual QCoro::Task<ApiResult<AnsweredResponse>> getAnswerd(int page, std::optional<QString> startDate,
                                                                std::optional<QString> endDate,
                                                                std::optional<QString> search) = 0;
};

class DisplayAnsweredRepoImp : public DisplayAnsweredRepo {
public:
    explicit DisplayAnsweredRepoImp(ApiService &api) : api_(&api) {}

    // GET /reporting/inbound with the date range (both ends, or none), the search and the page.
    QCoro::Task<ApiResult<AnsweredResponse>> getAnswerd(int page, std::optional<QString> startDate,
                                                        std::optional<QString> endDate,
                                                        std::optional<QString> search) override;

private:
    ApiService *api_;
};
