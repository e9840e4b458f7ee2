#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The report filter: a date range ("start - end", each "yyyy-MM-dd HH:mm:ss"), one agent and one queue id.
struct PerformanceFilter {
    std::optional<QString> dateRange;
    std::optional<QString> userExt;
    std::optional<QString> groupExt;

    bool isEmpty() const { return !dateRange && !userExt && !groupExt; }
    Json toJson() const;
    // Throws json::JsonError when a value is neither a text nor null.
    static PerformanceFilter fromJson(const Json &json);
    friend bool operator==(const PerformanceFilter &, const PerformanceFilter &) = default;
};

// The stored filter and the figures the inbound page derives from a report.
class PerformanceService {
public:
    static inline const QString lastFilterKey = QStringLiteral("last_performance_filter");

    // The empty filter when nothing, or something unreadable, is stored.
    PerformanceFilter getLastFilter() const;
    QCoro::Task<void> saveLastFilter(PerformanceFilter filter) const;

    static QList<performance::QueueResult> getQueueResults(const performance::Report *report);
    // Most calls first; an agent without a count counts 0.
    static QList<std::pair<QString, performance::Agent>> getAgentsByPerformance(const performance::Report *report);
    // "0-5s" … "41s+", a missing bucket as 0; empty without a service level.
    static QList<std::pair<QString, int64_t>> getServiceLevelData(const performance::Report *report);
    static double getAnswerRatePercentage(const performance::Report *report);

    // The date panel's "yyyy-M-d HH:mm:ss" as the filter's "yyyy-MM-dd HH:mm:ss"; unchanged when it does not
    // read.
    static QString filterDateText(const QString &panelText);
};
