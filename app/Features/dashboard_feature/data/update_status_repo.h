#pragma once

#include "Features/dashboard_feature/data/dashboard_response.h"
#include "Features/dashboard_feature/data/update_status_models.h"
#include "core/networking/api_result.h"

#include <QByteArray>
#include <QCoroTask>

class ApiService;
struct HttpResponse;

namespace dashboard {

// The dashboard's requests: its data and the agent's status.
class UpdateStatusRepo {
public:
    virtual ~UpdateStatusRepo() = default;
    virtual QCoro::Task<ApiResult<DashboardResponse>> getDashboardData() = 0;
    virtual QCoro::Task<ApiResult<UpdateStatusResponse>> updateStatus(UpdateStatusRequestBody body) = 0;
};

// Both requests over one ApiService; never throws. The data is a read: only a 200 answer whose body reads
// as a whole DashboardResponse is a value. The status update is a write judged by the one write rule
// (judgeWriteAnswer); what its answer says beyond that is kept as far as it is text.
class UpdateStatusRepoImp : public UpdateStatusRepo {
public:
    explicit UpdateStatusRepoImp(ApiService &api) : api_(api) {}

    QCoro::Task<ApiResult<DashboardResponse>> getDashboardData() override;
    QCoro::Task<ApiResult<UpdateStatusResponse>> updateStatus(UpdateStatusRequestBody body) override;

    // The reading of a received answer, apart from the request (the refresh benchmark starts here).
    static ApiResult<DashboardResponse> dashboardFrom(const HttpResponse &response);

private:
    ApiService &api_;
};

} // namespace dashboard
