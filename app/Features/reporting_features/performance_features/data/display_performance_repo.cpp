#include "Features/reporting_features/performance_features/data/display_performance_repo.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "core/networking/api_service.h"

namespace {

template <typename T>
QCoro::Task<ApiResult<T>> performanceRead(QCoro::Task<HttpResponse> request, const char *operation) {
    crm::Reader<T> reader = [](const Json &body) { return T::fromJson(body); };
    T value = co_await crm::valueOrThrow<T>(std::move(request), crm::Call::read, reader, operation);
    co_return ApiResult<T>::success(std::move(value));
}

} // namespace

QCoro::Task<ApiResult<performance::PerformanceResponse>>
DisplayPerformanceRepoImp::getPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                                          std::optional<QString> groupExt) {
    return performanceRead<performance::PerformanceResponse>(api_->getPerformance(dateRange, groupExt, userExt),
                                                             "getPerformance");
}

QCoro::Task<ApiResult<performance::OutPerformanceResponse>>
DisplayPerformanceRepoImp::getOutPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                                             std::optional<QString> groupExt) {
    return performanceRead<performance::OutPerformanceResponse>(api_->getOutPerformance(dateRange, groupExt, userExt),
                                                                "getOutPerformance");
}

QCoro::Task<ApiResult<GroupsResponse>> DisplayPerformanceRepoImp::getGroups() {
    return performanceRead<GroupsResponse>(api_->getAgentGroup(), "getGroups");
}

QCoro::Task<ApiResult<AgentUserResponse>> DisplayPerformanceRepoImp::getUsers() {
    return performanceRead<AgentUserResponse>(api_->getAgentUsers(), "getUsers");
}
