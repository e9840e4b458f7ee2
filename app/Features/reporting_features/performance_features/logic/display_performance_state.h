#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"
#include "Features/reporting_features/performance_features/logic/performance_service.h"
#include "Features/reporting_features/shared/data/report_options.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One snapshot of the performance reports. A filter value counts only while its flag is set.
struct DisplayPerformanceState {
    bool isLoading = false; // while any load or filter change runs
    // The failure of the latest filter operation or option-list load; cleared by the next snapshot.
    std::optional<QString> error;
    // The latest load of each report failed; kept until that report loads again.
    std::optional<QString> inboundError;
    std::optional<QString> outboundError;
    std::optional<performance::PerformanceResponse> performanceData;
    std::optional<AgentUserResponse> agentUserList;
    std::optional<GroupsResponse> groupsList;
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    std::optional<PerformanceFilter> currentFilter;
    bool hasDateFilter = false;
    bool hasAgentFilter = false;
    bool hasQueueFilter = false;
    std::optional<QString> selectedAgentName;
    std::optional<QString> selectedQueueName;
    std::optional<performance::OutPerformanceResponse> outPerformanceData;
    bool isOutPerformance = false;

    std::optional<QString> activeDateRange() const {
        return currentFilter && hasDateFilter ? currentFilter->dateRange : std::nullopt;
    }
    std::optional<QString> activeUserExt() const {
        return currentFilter && hasAgentFilter ? currentFilter->userExt : std::nullopt;
    }
    std::optional<QString> activeGroupExt() const {
        return currentFilter && hasQueueFilter ? currentFilter->groupExt : std::nullopt;
    }
    PerformanceFilter activeFilter() const { return {activeDateRange(), activeUserExt(), activeGroupExt()}; }
    // The inbound report, when one has arrived.
    const performance::Report *report() const {
        return performanceData && performanceData->data && performanceData->data->report
                   ? &*performanceData->data->report
                   : nullptr;
    }

    friend bool operator==(const DisplayPerformanceState &, const DisplayPerformanceState &) = default;
};
