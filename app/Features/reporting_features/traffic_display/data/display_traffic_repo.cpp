/*
 * Both reads run through one coroutine that hands the request and the response type's own fromJson
 * to okOrThrow and wraps the parsed value as a success.
 */
#include "Features/reporting_features/traffic_display/data/display_traffic_repo.h"

#include "Features/reporting_features/shared/data/report_read.h"
#include "core/networking/api_service.h"

namespace {

// T needs a static fromJson taking a Json. The operation is kept as a bare pointer across the
// await, so pass a string literal.
template <typename T>
QCoro::Task<ApiResult<T>> trafficRead(QCoro::Task<HttpResponse> request, const char *operation) {
    crm::Reader<T> reader = [](const Json &body) { return T::fromJson(body); };
    T value = co_await report_read::okOrThrow<T>(std::move(request), reader, operation);
    co_return ApiResult<T>::success(std::move(value));
}

} // namespace

QCoro::Task<ApiResult<traffic::TrafficResponse>> DisplayTrafficRepoImp::getTraffic(QString dateRange) {
    return trafficRead<traffic::TrafficResponse>(api_->getInTraffic(dateRange), "getTraffic");
}

QCoro::Task<ApiResult<traffic::OutTrafficResponse>> DisplayTrafficRepoImp::getOutTraffic(QString dateRange) {
    return trafficRead<traffic::OutTrafficResponse>(api_->getOutTraffic(dateRange), "getOutTraffic");
}
