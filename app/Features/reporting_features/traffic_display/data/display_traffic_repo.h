#pragma once

#include "Features/reporting_features/traffic_display/data/traffic_models.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

#include <memory>

class ApiService;

// The two traffic reads. They give the parsed answer of an HTTP 200 (whatever its "status" says) or throw
// crm::UnexpectedError; they never give a failure result.
class DisplayTrafficRepo {
public:
    virtual ~DisplayTrafficRepo() = default;
    virtual QCoro::Task<ApiResult<traffic::TrafficResponse>> getTraffic(QString dateRange) = 0;
    virtual QCoro::Task<ApiResult<traffic::OutTrafficResponse>> getOutTraffic(QString dateRange) = 0;
};

class DisplayTrafficRepoImp : public DisplayTrafficRepo {
public:
    explicit DisplayTrafficRepoImp(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}
    QCoro::Task<ApiResult<traffic::TrafficResponse>> getTraffic(QString dateRange) override;
    QCoro::Task<ApiResult<traffic::OutTrafficResponse>> getOutTraffic(QString dateRange) override;

private:
    std::shared_ptr<ApiService> api_;
};
