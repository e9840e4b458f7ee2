/*
 * Puts the report's reads behind an abstract interface, with one implementation that sends them
 * through a shared ApiService. A caller awaits the returned task, and both the result and the
 * exception reach it there.
 */
#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"
#include "Features/reporting_features/shared/data/report_options.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiService;

// The performance report's four reads. Each answers a success or throws crm::UnexpectedError ("Unexpected
// error occurred"); the cause is only printed.
class DisplayPerformanceRepo {
public:
    // Virtual, so that an implementation deleted through a pointer to this interface is destroyed
    // completely.
    virtual ~DisplayPerformanceRepo() = default;

    // The user comes before the group here, while the ApiService call takes the group first. All
    // three have the same type, so a swapped pair compiles and filters by the wrong thing.
    virtual QCoro::Task<ApiResult<performance::PerformanceResponse>>
    getPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                   std::optional<QString> groupExt) = 0;
    virtual QCoro::Task<ApiResult<performance::OutPerformanceResponse>>
    getOutPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                      std::optional<QString> groupExt) = 0;
    virtual QCoro::Task<ApiResult<GroupsResponse>> getGroups() = 0;
    virtual QCoro::Task<ApiResult<AgentUserResponse>> getUsers() = 0;
};

class DisplayPerformanceRepoImp : public DisplayPerformanceRepo {
public:
    // The service is used without a null check, so it must not be null.
    explicit DisplayPerformanceRepoImp(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<ApiResult<performance::PerformanceResponse>> getPerformance(std::optional<QString> dateRange,
                                                                            std::optional<QString> userExt,
                                                                            std::optional<QString> groupExt) override;
    QCoro::Task<ApiResult<performance::OutPerformanceResponse>>
    getOutPerformance(std::optional<QString> dateRange, std::optional<QString> userExt,
                      std::optional<QString> groupExt) override;
    QCoro::Task<ApiResult<GroupsResponse>> getGroups() override;
    QCoro::Task<ApiResult<AgentUserResponse>> getUsers() override;

private:
    // Shared ownership keeps the service alive at least as long as this object.
    std::shared_ptr<ApiService> api_;
};
