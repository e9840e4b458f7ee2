#pragma once

#include "Features/agent_status/data/agent_status_models.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

#include <memory>

class ApiService;

// The bearer header on the shared client and an ApiService for the signed-in company's API; none
// without a stored token and a valid company, so the token never goes to the default host.
std::shared_ptr<ApiService> openAgentStatusApi();

class UserStatusRepo {
public:
    virtual ~UserStatusRepo() = default;
    virtual QCoro::Task<ApiResult<UserStatusResponse>> getUserStatus() = 0;
};

// Which status the server holds for the agent. Only a 200 answer with a JSON object counts.
class UserStatusRepoImp : public UserStatusRepo {
public:
    explicit UserStatusRepoImp(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}
    QCoro::Task<ApiResult<UserStatusResponse>> getUserStatus() override;

private:
    std::shared_ptr<ApiService> api_;
};

// Sets the agent's status on the server; the answer is judged by judgeWriteAnswer.
class UpdateStatusRepoImp {
public:
    explicit UpdateStatusRepoImp(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}
    QCoro::Task<ApiResult<Json>> updateStatus(UpdateStatusRequestBody body);

private:
    std::shared_ptr<ApiService> api_;
};
