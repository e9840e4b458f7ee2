/*
 * Wraps the API's list and delete calls for the call-log list. The two report failure differently:
 * getCallLogs lets the exception of crm::valueOrThrow pass through its co_await, so an ApiResult
 * it returns is a success, while deleteCallLog leaves the outcome to crm::result.
 */
#include "Features/crm_features/call_logs_features/data/display_call_logs_repo.h"

#include "core/networking/api_service.h"

QCoro::Task<ApiResult<CallLogsResponse>> DisplayCallLogsRepoImp::getCallLogs(int page, std::optional<QString> search,
                                                                             std::optional<QString> status) {
    CrmListQuery query;
    query.page = page;
    query.search = std::move(search);
    QCoro::Task<CallLogsResponse> reading = crm::valueOrThrow<CallLogsResponse>(
        api_->getCallLogs(query, status), crm::Call::read, &CallLogsResponse::fromJson, "getCallLogs");
    CallLogsResponse response = co_await std::move(reading);
    co_return ApiResult<CallLogsResponse>::success(std::move(response));
}

// The answer's body is ignored, as a delete has nothing to read from it.
QCoro::Task<ApiResult<crm::Nothing>> DisplayCallLogsRepoImp::deleteCallLog(int64_t id) {
    return crm::result<crm::Nothing>(
        api_->deleteCallLog(id), crm::Call::write, [](const Json &) { return crm::Nothing{}; },
        QStringLiteral("Failed to delete call log"));
}
