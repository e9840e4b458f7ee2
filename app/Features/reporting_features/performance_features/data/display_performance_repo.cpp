#include "Features/reporting_features/performance_features/data/display_performance_repo.h"

#include "Features/reporting_features/performance_features/data/performance_reading.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "core/networking/api_service.h"
#include "core/utils/large_json.h"
#include "core/utils/off_thread.h"

namespace performance {

template <typename T>
Reading<T> readAnswer(const QByteArray &body) {
    if (body.trimmed().isEmpty()) // 204 and the like: no data, and nothing to print
        return {};
    const std::optional<Json> answer = json::tryParseLarge(body);
    if (!answer || !answer->is_object())
        return {std::nullopt, std::make_exception_ptr(json::JsonError("the answer is not a JSON object"))};
    try {
        return {T::fromJson(*answer), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

template Reading<PerformanceResponse> readAnswer(const QByteArray &);
template Reading<OutPerformanceResponse> readAnswer(const QByteArray &);
template Reading<GroupsResponse> readAnswer(const QByteArray &);
template Reading<AgentUserResponse> readAnswer(const QByteArray &);

} // namespace performance

namespace {

// An answer of any size (a report, or a tenant's agents and queues): it is read on a worker and only its records
// come back to the UI loop. Every failure prints its cause (except a status without data) and throws, as the
// other readers of the reporting server do.
template <typename T>
QCoro::Task<ApiResult<T>> readOffThread(QCoro::Task<HttpResponse> request, const char *operation) {
    performance::Reading<T> reading;
    try {
        const HttpResponse response = co_await std::move(request);
        auto read = [body = response.body] { return performance::readAnswer<T>(body); };
        QCoro::Task<performance::Reading<T>> worker = runOffThread(std::move(read));
        reading = co_await std::move(worker);
    } catch (...) {
        reading.error = crm::outcomeOf(std::current_exception()).error;
    }
    if (reading.value)
        co_return ApiResult<T>::success(std::move(*reading.value));
    if (reading.error)
        crm::printFailure(operation, reading.error);
    throw crm::UnexpectedError();
}

} // namespace

QCoro::Task<ApiResult<performance::PerformanceResponse>>
DisplayPerformanceRepoImp::getPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                                          std::optional<QString> groupExt) {
    return readOffThread<performance::PerformanceResponse>(api_->getPerformance(dateRange, groupExt, userExt),
                                                           "getPerformance");
}

QCoro::Task<ApiResult<performance::OutPerformanceResponse>>
DisplayPerformanceRepoImp::getOutPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                                             std::optional<QString> groupExt) {
    return readOffThread<performance::OutPerformanceResponse>(api_->getOutPerformance(dateRange, groupExt, userExt),
                                                              "getOutPerformance");
}

QCoro::Task<ApiResult<GroupsResponse>> DisplayPerformanceRepoImp::getGroups() {
    return readOffThread<GroupsResponse>(api_->getAgentGroup(), "getGroups");
}

QCoro::Task<ApiResult<AgentUserResponse>> DisplayPerformanceRepoImp::getUsers() {
    return readOffThread<AgentUserResponse>(api_->getAgentUsers(), "getUsers");
}
