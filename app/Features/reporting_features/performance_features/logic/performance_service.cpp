/*
 * Keeps the last report filter as JSON text in the preferences and turns an inbound report into
 * the lists and percentages a page draws. A filter goes out through toJson and comes back through
 * fromJson, with an unset value held as null, so a saved filter reads back with the same gaps. The
 * report functions keep no state, accept a null report and answer missing data with an empty list
 * or 0, so callers need no checks of their own.
 */
#include "Features/reporting_features/performance_features/logic/performance_service.h"

#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "core/services/shared_pref.h"

#include <QDateTime>

#include <algorithm>

namespace {

std::optional<QString> filterValue(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw json::JsonError(std::string("stored filter value is not a text: ") + key);
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

Json PerformanceFilter::toJson() const {
    return Json{{"dateRange", json::textOrNull(dateRange)},
                {"userExt", json::textOrNull(userExt)},
                {"groupExt", json::textOrNull(groupExt)}};
}

PerformanceFilter PerformanceFilter::fromJson(const Json &json) {
    return PerformanceFilter{filterValue(json, "dateRange"), filterValue(json, "userExt"),
                             filterValue(json, "groupExt")};
}

PerformanceFilter PerformanceService::getLastFilter() const {
    const std::optional<QString> stored = SharedPref::preferences().getString(lastFilterKey);
    if (!stored)
        return {};
    const std::optional<Json> value = json::tryParse(stored->toStdString());
    if (!value || !value->is_object())
        return {};
    // One value of the wrong type drops the whole filter, not just that value: {"dateRange": 5,
    // "userExt": "101"} gives the empty filter, since fromJson throws before it has a result.
    try {
        return PerformanceFilter::fromJson(*value);
    } catch (const json::JsonError &) {
        return {};
    }
}

QCoro::Task<void> PerformanceService::saveLastFilter(PerformanceFilter filter) const {
    co_await SharedPref::preferences().setString(lastFilterKey, QString::fromStdString(filter.toJson().dump()));
}

QList<performance::QueueResult> PerformanceService::getQueueResults(const performance::Report *report) {
    if (!report || !report->resultsForQueues)
        return {};
    return *report->resultsForQueues;
}

QList<std::pair<QString, performance::Agent>>
PerformanceService::getAgentsByPerformance(const performance::Report *report) {
    if (!report || !report->agents)
        return {};
    QList<std::pair<QString, performance::Agent>> agents = report->agents->entries();
    // Being stable, the sort keeps agents with equal counts in the order entries() gave: calls of
    // 3, none, 7 and 0 come out as 7, 3, none, 0.
    std::stable_sort(agents.begin(), agents.end(), [](const auto &a, const auto &b) {
        return a.second.agentCalls.value_or(0) > b.second.agentCalls.value_or(0);
    });
    return agents;
}

QList<std::pair<QString, int64_t>> PerformanceService::getServiceLevelData(const performance::Report *report) {
    if (!report || !report->serviceLevel)
        return {};
    static const char *const labels[] = {"0-5s",   "6-10s",  "11-15s", "16-20s", "21-25s",
                                         "26-30s", "31-35s", "36-40s", "41s+"};
    QList<std::pair<QString, int64_t>> buckets;
    // The labels run in step with ServiceLevel::keys and counts, so a new bucket needs its label
    // at the same position. Buckets are listed even when all counts are 0, so a caller has to look
    // at the sum too.
    for (size_t i = 0; i < performance::ServiceLevel::keys.size(); ++i)
        buckets.append({QLatin1String(labels[i]), report->serviceLevel->counts[i].value_or(0)});
    return buckets;
}

double PerformanceService::getAnswerRatePercentage(const performance::Report *report) {
    // A zero total is turned away before the division; 45 answered of 60 gives 75.0.
    if (!report || !report->overallTotalCalls || *report->overallTotalCalls == 0 || !report->overallAnsweredCalls)
        return 0;
    return double(*report->overallAnsweredCalls) / double(*report->overallTotalCalls) * 100.0;
}

QString PerformanceService::filterDateText(const QString &panelText) {
    // Read as a wall-clock time: a local one is invalid where daylight saving starts at midnight.
    const std::optional<QDateTime> parsed = DateRangeDraft::tryParse(panelText);
    return parsed ? parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : panelText;
}
