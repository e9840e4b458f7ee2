/*
 * Fetches the permissions and folds every exception raised while requesting, reading or parsing
 * into one failure value.
 */
#include "Features/layout/data/permission_repo.h"

#include "core/networking/api_service.h"

QCoro::Task<ApiResult<PermissionResponse>> PermissionRepoImp::getPermissions() {
    // Prepared outside the try, so the handler has nothing left to build but the result.
    const ApiErrorModel unexpected{QStringLiteral("Unexpected error occurred"), std::nullopt};
    try {
        QCoro::Task<HttpResponse> request = api_.getPermissions();
        const HttpResponse response = co_await std::move(request);
        co_return ApiResult<PermissionResponse>::success(PermissionResponse::fromJson(response.json()));
    } catch (...) {
        co_return ApiResult<PermissionResponse>::failure(unexpected);
    }
}
