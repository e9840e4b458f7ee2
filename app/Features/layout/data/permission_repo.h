#pragma once

#include "Features/layout/data/permission_response.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

class ApiService;

// The signed-in user's permission list.
class PermissionRepo {
public:
    virtual ~PermissionRepo() = default;
    virtual QCoro::Task<ApiResult<PermissionResponse>> getPermissions() = 0;
};

// GET "/permissions" through an ApiService. A read: it succeeds only with a readable answer (a 2xx
// status with a JSON object that parses); anything else, a transport failure included, is the failure
// "Unexpected error occurred". Never throws.
class PermissionRepoImp : public PermissionRepo {
public:
    explicit PermissionRepoImp(ApiService &api) : api_(api) {}

    QCoro::Task<ApiResult<PermissionResponse>> getPermissions() override;

private:
    ApiService &api_;
};
