#pragma once

#include "Features/crm_features/call_logs_features/data/call_logs_response.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"

#include <QCoroTask>

class ApiService;

// The call-log list's server operations.
class DisplayCallLogsRepo {
public:
    virtual ~DisplayCallLogsRepo() = default;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<CallLogsResponse>> getCallLogs(int page, std::optional<QString> search,
                                                                 std::optional<QString> status) = 0;
    virtual QCoro::Task<ApiResult<crm::Nothing>> deleteCallLog(int64_t id) = 0;
};

class DisplayCallLogsRepoImp : public DisplayCallLogsRepo {
public:
    explicit DisplayCallLogsRepoImp(ApiService &api) : api_(&api) {}

    // GET "/calllogs" with page, per_page 15, and search and status when not blank.
    QCoro::Task<ApiResult<CallLogsResponse>> getCallLogs(int page, std::optional<QString> search,
                                                         std::optional<QString> status) override;
    QCoro::Task<ApiResult<crm::Nothing>> deleteCallLog(int64_t id) override;

private:
    ApiService *api_;
};
