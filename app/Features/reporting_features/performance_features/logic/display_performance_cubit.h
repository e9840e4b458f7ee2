#pragma once

#include "Features/reporting_features/performance_features/data/display_performance_repo.h"
#include "Features/reporting_features/performance_features/logic/display_performance_state.h"
#include "Features/reporting_features/performance_features/logic/performance_service.h"
#include "core/utils/cubit.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// The one state holder of both performance pages: the inbound and outbound reports for one shared filter,
// the agent and queue options, the stored filter, and the inbound page's derived figures. It starts loading
// when built: the inbound report, then the options, then the stored filter.
//
// Each report keeps a request generation, so an answer to a superseded request is dropped; the loading flag
// stays on while any request runs. The outbound report has no queue filter: its requests never carry one.
// Every filter change is stored under "last_performance_filter". Nothing is published after close.
class DisplayPerformanceCubit : public Cubit<DisplayPerformanceState> {
public:
    using State = DisplayPerformanceState;

    // Reads the company once, now; puts the stored token on the shared client.
    explicit DisplayPerformanceCubit(PerformanceService service, QObject *parent = nullptr);

    QCoro::Task<void> fetchPerformance(std::optional<QString> dateRange = std::nullopt,
                                       std::optional<QString> userExt = std::nullopt,
                                       std::optional<QString> groupExt = std::nullopt, bool updateIsLoading = true);
    QCoro::Task<void> fetchOutPerformance(std::optional<QString> dateRange = std::nullopt,
                                          std::optional<QString> userExt = std::nullopt,
                                          std::optional<QString> groupExt = std::nullopt, bool updateIsLoading = true);
    // Refresh and Retry: the report again with the active filters (for outbound, the queue only while
    // outbound requests carry it).
    QCoro::Task<void> reloadInbound();
    QCoro::Task<void> reloadOutbound();

    // Outbound requests carry the active queue, as the compact dashboard's queue chip offers it for both
    // directions. The desktop outbound page has no queue chip and turns this off: a queue it does not show
    // must not narrow its figures.
    void setOutboundCarriesQueue(bool carries) { outboundCarriesQueue_ = carries; }

    QCoro::Task<void> fetchUsersAndGroups();
    QCoro::Task<void> loadInitialFilterState();

    // Both ends "yyyy-MM-dd HH:mm:ss"; an end that does not read still goes to the server as written.
    QCoro::Task<void> filterByDateRange(QString start, QString end);
    QCoro::Task<void> filterByAgent(QString userExt, std::optional<QString> agentName = std::nullopt);
    QCoro::Task<void> filterByGroup(QString groupExt, std::optional<QString> queueName = std::nullopt);
    QCoro::Task<void> clearDateFilter();
    QCoro::Task<void> clearAgentFilter();
    QCoro::Task<void> clearQueueFilter();
    QCoro::Task<void> clearAllFilters();

    // Which report the user looks at; each loads that report again with the active filters, not awaited.
    void switchToOutPerformance();
    void switchToInPerformance();

    // The option lists for the filter pickers; throw on failure. The state is not touched.
    QCoro::Task<AgentUserResponse> getAgentUsers();
    QCoro::Task<GroupsResponse> getGroups();

    QList<performance::QueueResult> getQueueResults() const;
    QList<std::pair<QString, performance::Agent>> getAgentsByPerformance() const;
    QList<std::pair<QString, int64_t>> getServiceLevelData() const;
    double getAnswerRatePercentage() const;

private:
    enum class FilterPart { date, agent, queue };

    // Where one report keeps its request generation, its answer and its failure.
    template <typename Response>
    struct ReportSlot {
        quint64 DisplayPerformanceCubit::*generation;
        std::optional<Response> State::*data;
        std::optional<QString> State::*failure;
    };
    template <typename Response>
    using ReportRequest = std::function<QCoro::Task<ApiResult<Response>>()>;

    template <typename Response>
    QCoro::Task<void> loadReport(ReportSlot<Response> slot, ReportRequest<Response> request, bool updateIsLoading,
                                 PerformanceFilter given);

    void start();
    QCoro::Task<void> init();
    QCoro::Task<void> applyFiltersToBothDataSources(std::optional<QString> dateRange, std::optional<QString> userExt,
                                                    std::optional<QString> groupExt);
    QCoro::Task<void> clearFilter(FilterPart part);
    // Publishes the changed filter, stores it and reloads both reports with its active values.
    QCoro::Task<void> applyFilterChange(State next);
    QCoro::Task<void> filterBy(FilterPart part, QString value, std::optional<QString> name);
    // A copy of the snapshot without the one-snapshot error.
    State copy() const;
    // Publishes next with the loading flag of the requests now running.
    void publish(State next);
    void beginWork();
    void endWork();
    void storeActiveFilter();
    // The queue for an outbound request: groupExt while outbound requests carry it, else none.
    std::optional<QString> outboundQueue(std::optional<QString> groupExt) const;

    PerformanceService service_;
    std::unique_ptr<DisplayPerformanceRepo> repo_;
    int running_ = 0;
    quint64 inboundGeneration_ = 0;
    quint64 outboundGeneration_ = 0;
    bool outboundCarriesQueue_ = true;
};
