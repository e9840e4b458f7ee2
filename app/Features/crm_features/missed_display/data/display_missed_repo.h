#pragma once

#include "Features/crm_features/missed_display/data/missed_response.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

#include <stdexcept>

class ApiService;

// The error of a refused or failed mark-done; its text form is "Exception: " and the message.
class MarkMissedDoneError : public std::runtime_error {
public:
    MarkMissedDoneError() : std::runtime_error("Failed to mark missed call as done") {}
};

// The missed list's server operations.
class DisplayMissedRepo {
public:
    virtual ~DisplayMissedRepo() = default;
    // Throws crm::UnexpectedError on every failure; never returns one.
    virtual QCoro::Task<ApiResult<MissedResponse>> getMissed(int page, std::optional<QString> startDate,
                                                             std::optional<QString> endDate,
                                                             std::optional<QString> search) = 0;
    // True once the server has accepted; throws MarkMissedDoneError otherwise.
    virtual QCoro::Task<ApiResult<bool>> markMissedDone(QString callerNumber) = 0;
};

class DisplayMissedRepoImp : public DisplayMissedRepo {
public:
    explicit DisplayMissedRepoImp(ApiService &api) : api_(&api) {}

    // GET /reporting/missed with the date range (both ends, or none), the search and the page.
    QCoro::Task<ApiResult<MissedResponse>> getMissed(int page, std::optional<QString> startDate,
                                                     std::optional<QString> endDate,
                                                     std::optional<QString> search) override;
    // POST /reporting/missed-done/<number>: a write, so any 2xx is accepted unless its body refuses.
    QCoro::Task<ApiResult<bool>> markMissedDone(QString callerNumber) override;

private:
    ApiService *api_;
};
