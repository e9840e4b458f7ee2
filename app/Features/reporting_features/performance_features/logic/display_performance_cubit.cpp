/*
 * Runs two performance reports, inbound and outbound, from one shared filter held in the published
 * state. A filter change is built as a new snapshot and handed to applyFilterChange, which
 * publishes it, stores it and reloads both reports through loadReport. Work in progress is counted
 * in running_, and publish derives the loading flag from that count, so beginWork and endWork have
 * to pair up around the awaits. A coroutine that touches members after an await first checks that
 * the object still exists and is open.
 */
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "core/networking/api_service.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include <QPointer>

namespace {

// What one repository call gave: its value, or the text of its failure.
template <typename T>
struct PerformanceLoad {
    // Test this field to tell success from failure: the failure text can be empty in both cases,
    // because an error may come without a message.
    std::optional<T> value;
    QString failure;
};

// Brings the two ways a call can fail, an error result and a thrown exception, into one returned
// value. Callers therefore always get past the await and reach their endWork, which an escaping
// exception would skip.
template <typename T>
QCoro::Task<PerformanceLoad<T>> loadOf(QCoro::Task<ApiResult<T>> call) {
    try {
        ApiResult<T> result = co_await std::move(call);
        if (result.value())
            co_return PerformanceLoad<T>{*result.value(), {}};
        co_return PerformanceLoad<T>{std::nullopt, result.error()->message.value_or(QString())};
    } catch (...) {
        co_return PerformanceLoad<T>{std::nullopt, crm::errorTextOf(std::current_exception())};
    }
}

std::shared_ptr<ApiService> openPerformanceApi() {
    // The company is read once, here; the token goes on the shared client when one is stored.
    auto api = std::make_shared<ApiService>(HttpClientFactory::getClient());
    // With no stored token the header on the shared client is left as it is.
    if (const std::optional<QString> token = SharedPref::preferences().getString(QStringLiteral("accessToken")))
        HttpClientFactory::setAuthorizationHeader(*token);
    return api;
}

// A wall-clock time (DateRangeDraft::wallClock): a local one is invalid where daylight saving starts at midnight.
std::optional<QDateTime> readRangeEnd(const QString &text) { return DateRangeDraft::tryParse(text); }

} // namespace

// The load starts in the constructor body, once the repository, counters and generations are
// initialised. A QCoro task runs at once up to its first suspension, so part of init already
// executes before the constructor returns.
DisplayPerformanceCubit::DisplayPerformanceCubit(PerformanceService service, QObject *parent)
    : Cubit<State>(State{}, parent), service_(std::move(service)),
      repo_(std::make_unique<DisplayPerformanceRepoImp>(openPerformanceApi())) {
    start();
}

void DisplayPerformanceCubit::start() { runDetached(init()); }

// The three steps run strictly in turn. A failed step does not stop the next, since loadOf turns
// the failure into state. With a stored filter the inbound report is requested twice: first
// without a filter, then with the stored one.
QCoro::Task<void> DisplayPerformanceCubit::init() {
    QPointer<CubitBase> self(this);
    co_await fetchPerformance();
    // The pointer is tested first because isClosed() would read a destroyed object if the cubit
    // went away during the await.
    if (!self || isClosed())
        co_return;
    co_await fetchUsersAndGroups();
    if (!self || isClosed())
        co_return;
    co_await loadInitialFilterState();
}

// Starting point for each new snapshot. Dropping the error here makes it last for a single
// snapshot; the separate inbound and outbound failures are kept.
DisplayPerformanceState DisplayPerformanceCubit::copy() const {
    State next = state();
    next.error.reset();
    return next;
}

// Overwrites whatever isLoading the caller left in next. Call endWork before this when a piece of
// work is over, or the snapshot still counts it. With two requests running and one ending, the
// count goes from 2 to 1 and the flag stays on.
void DisplayPerformanceCubit::publish(State next) {
    next.isLoading = running_ > 0;
    emit(std::move(next));
}

void DisplayPerformanceCubit::beginWork() { ++running_; }
void DisplayPerformanceCubit::endWork() { --running_; }

// Reads the filter from the current state, so the changed snapshot must be published before this
// is called. The save is not awaited.
void DisplayPerformanceCubit::storeActiveFilter() { runDetached(service_.saveLastFilter(state().activeFilter())); }

// Shared body of both report loads; slot names the members that belong to one report. It counts
// the work, sends the request, then writes either the answer or the failure into that slot. With
// updateIsLoading false nothing is published before the answer, though the request still counts as
// running.
template <typename Response>
QCoro::Task<void> DisplayPerformanceCubit::loadReport(ReportSlot<Response> slot, ReportRequest<Response> request,
                                                      bool updateIsLoading, PerformanceFilter given) {
    if (isClosed())
        co_return;
    // Taken before the request leaves, so the latest request owns the slot. If request 1 is still
    // out when request 2 starts, the counter is 2, and the late answer holding 1 no longer matches
    // and is ignored.
    const quint64 generation = ++(this->*slot.generation);
    beginWork();
    if (updateIsLoading) {
        State next = copy();
        next.*slot.failure = std::nullopt;
        // The given values can only switch a flag on. A load without a date range leaves an active
        // date filter active; switching off is done by the clear methods.
        next.hasDateFilter = next.hasDateFilter || given.dateRange;
        next.hasAgentFilter = next.hasAgentFilter || given.userExt;
        next.hasQueueFilter = next.hasQueueFilter || given.groupExt;
        publish(std::move(next));
    }
    QPointer<CubitBase> self(this);
    PerformanceLoad<Response> load = co_await loadOf(request());
    if (!self || isClosed())
        co_return;
    endWork();
    // Copied after the await, so that changes published meanwhile, such as the other report's
    // answer, are not overwritten by an old snapshot.
    State next = copy();
    if (generation == this->*slot.generation) {
        if (load.value) {
            next.*slot.data = std::move(load.value);
            next.*slot.failure = std::nullopt;
        } else {
            // The previous answer stays in the data member next to the new failure.
            next.*slot.failure = load.failure;
        }
    }
    // Published for a superseded answer too, because the running count has changed even though the
    // report has not.
    publish(std::move(next));
}

QCoro::Task<void> DisplayPerformanceCubit::fetchPerformance(std::optional<QString> dateRange,
                                                            std::optional<QString> userExt,
                                                            std::optional<QString> groupExt, bool updateIsLoading) {
    // Wrapped in a function rather than called here: the repository task could start as soon as it
    // is created, before loadReport has raised the generation and published the loading state. The
    // arguments are captured by value.
    ReportRequest<performance::PerformanceResponse> request = [this, dateRange, userExt, groupExt] {
        return repo_->getPerformance(dateRange, userExt, groupExt);
    };
    const ReportSlot<performance::PerformanceResponse> slot{&DisplayPerformanceCubit::inboundGeneration_,
                                                            &State::performanceData, &State::inboundError};
    const PerformanceFilter given{dateRange, userExt, groupExt};
    co_await loadReport(slot, request, updateIsLoading, given);
}

QCoro::Task<void> DisplayPerformanceCubit::fetchOutPerformance(std::optional<QString> dateRange,
                                                               std::optional<QString> userExt,
                                                               std::optional<QString> groupExt, bool updateIsLoading) {
    ReportRequest<performance::OutPerformanceResponse> request = [this, dateRange, userExt, groupExt] {
        return repo_->getOutPerformance(dateRange, userExt, groupExt);
    };
    const ReportSlot<performance::OutPerformanceResponse> slot{&DisplayPerformanceCubit::outboundGeneration_,
                                                               &State::outPerformanceData, &State::outboundError};
    const PerformanceFilter given{dateRange, userExt, groupExt};
    co_await loadReport(slot, request, updateIsLoading, given);
}

QCoro::Task<void> DisplayPerformanceCubit::reloadInbound() {
    // The reference is used only to build the arguments, before anything suspends or publishes a
    // new state.
    const State &now = state();
    co_await fetchPerformance(now.activeDateRange(), now.activeUserExt(), now.activeGroupExt());
}

QCoro::Task<void> DisplayPerformanceCubit::reloadOutbound() {
    const State &now = state();
    co_await fetchOutPerformance(now.activeDateRange(), now.activeUserExt(), outboundQueue(now.activeGroupExt()));
}

// Reloading, applying a filter and switching to outbound all pass the queue through here.
// fetchOutPerformance itself sends the queue it is given, so a direct caller has to decide.
std::optional<QString> DisplayPerformanceCubit::outboundQueue(std::optional<QString> groupExt) const {
    return outboundCarriesQueue_ ? groupExt : std::nullopt;
}

QCoro::Task<void> DisplayPerformanceCubit::applyFiltersToBothDataSources(std::optional<QString> dateRange,
                                                                         std::optional<QString> userExt,
                                                                         std::optional<QString> groupExt) {
    // Both requests leave at once; each answer lands in its own report.
    QCoro::Task<void> inbound = fetchPerformance(dateRange, userExt, groupExt, false);
    QCoro::Task<void> outbound = fetchOutPerformance(dateRange, userExt, outboundQueue(groupExt), false);
    // Both tasks are already running, so awaiting them in turn takes as long as the slower one,
    // not the sum. No member is used after these awaits, which is why there is no liveness check.
    co_await std::move(inbound);
    co_await std::move(outbound);
}

// Loads the two option lists as a pair: the state receives both or neither. Groups are requested
// only after the users arrived, so a failed first call costs no second one.
QCoro::Task<void> DisplayPerformanceCubit::fetchUsersAndGroups() {
    if (isClosed())
        co_return;
    beginWork();
    publish(copy());
    QPointer<CubitBase> self(this);
    PerformanceLoad<AgentUserResponse> users = co_await loadOf(repo_->getUsers());
    if (!self || isClosed())
        co_return;
    PerformanceLoad<GroupsResponse> groups;
    if (users.value) {
        groups = co_await loadOf(repo_->getGroups());
        if (!self || isClosed())
            co_return;
    }
    endWork();
    State next = copy();
    if (users.value && groups.value) {
        next.agentUserList = std::move(users.value);
        next.groupsList = std::move(groups.value);
    } else {
        // Without users the groups call never ran and its failure text is empty, so the users'
        // failure is shown; otherwise the groups call is the one that failed.
        next.error =
            QStringLiteral("Failed to fetch users and groups: ") + (users.value ? groups.failure : users.failure);
    }
    publish(std::move(next));
}

QCoro::Task<void> DisplayPerformanceCubit::loadInitialFilterState() {
    if (isClosed())
        co_return;
    // This count is held across the whole restore. Together with the two report requests it
    // reaches 3, and the loading flag cannot drop until the last endWork below, provided no other
    // work is running.
    beginWork();
    publish(copy());
    const PerformanceFilter stored = service_.getLastFilter();
    // Nothing to apply: the unfiltered inbound report loaded by init stays, and no outbound
    // request is made here.
    if (stored.isEmpty()) {
        endWork();
        publish(copy());
        co_return;
    }
    State next = copy();
    // Only the filter values and their flags are restored. The chosen names and the parsed date
    // ends are not set here.
    next.currentFilter = stored;
    next.hasDateFilter = stored.dateRange.has_value();
    next.hasAgentFilter = stored.userExt.has_value();
    next.hasQueueFilter = stored.groupExt.has_value();
    publish(std::move(next));
    QPointer<CubitBase> self(this);
    co_await applyFiltersToBothDataSources(stored.dateRange, stored.userExt, stored.groupExt);
    if (!self || isClosed())
        co_return;
    endWork();
    publish(copy());
}

QCoro::Task<void> DisplayPerformanceCubit::filterByDateRange(QString start, QString end) {
    if (isClosed())
        co_return;
    std::optional<QDateTime> from = readRangeEnd(start);
    // The end is parsed only when the start was readable, so the message below names the first
    // text that failed.
    std::optional<QDateTime> to = from ? readRangeEnd(end) : std::nullopt;
    if (!from || !to)
        printLine(QStringLiteral("Error parsing dates: invalid date-time \"") + (from ? end : start) +
                  QLatin1Char('"'));
    PerformanceFilter filter = state().currentFilter.value_or(PerformanceFilter{});
    filter.dateRange = start + QStringLiteral(" - ") + end;
    State next = copy();
    next.hasDateFilter = true;
    next.currentFilter = filter;
    // An unreadable end keeps the earlier parsed value. If only the second text fails, fromDate is
    // new while toDate is still the old one, although the filter text holds both new texts.
    if (from)
        next.fromDate = from;
    if (to)
        next.toDate = to;
    co_await applyFilterChange(std::move(next));
}

// The common last step of each filter change. The order matters: publishing first lets
// storeActiveFilter read the new filter from the state. Its own count spans both reloads, which
// run without a loading snapshot of their own, so the flag goes on here and is released at the
// end.
QCoro::Task<void> DisplayPerformanceCubit::applyFilterChange(State next) {
    beginWork();
    publish(next);
    storeActiveFilter();
    QPointer<CubitBase> self(this);
    co_await applyFiltersToBothDataSources(next.activeDateRange(), next.activeUserExt(), next.activeGroupExt());
    if (!self || isClosed())
        co_return;
    endWork();
    publish(copy());
}

QCoro::Task<void> DisplayPerformanceCubit::filterByAgent(QString userExt, std::optional<QString> agentName) {
    co_await filterBy(FilterPart::agent, std::move(userExt), std::move(agentName));
}

QCoro::Task<void> DisplayPerformanceCubit::filterByGroup(QString groupExt, std::optional<QString> queueName) {
    co_await filterBy(FilterPart::queue, std::move(groupExt), std::move(queueName));
}

QCoro::Task<void> DisplayPerformanceCubit::filterBy(FilterPart part, QString value, std::optional<QString> name) {
    if (isClosed())
        co_return;
    PerformanceFilter filter = state().currentFilter.value_or(PerformanceFilter{});
    State next = copy();
    // A name without a new one is kept only for the same choice: a nameless pick of another agent or queue
    // must not show the earlier one's name on its chip.
    const auto nameFor = [&value, &name](const std::optional<QString> &chosen, bool active,
                                         const std::optional<QString> &shown) -> std::optional<QString> {
        // Example: queue "20" is active and shown as "Support". Picking "20" again without a name
        // keeps "Support"; picking "30" without a name gives none, and a given name wins in either
        // case.
        if (name)
            return name;
        return active && chosen == value ? shown : std::nullopt;
    };
    if (part == FilterPart::agent) {
        // Must come before the next two lines: once the filter holds the new value and the flag is
        // on, the comparison would match for any pick and keep the old name.
        next.selectedAgentName = nameFor(filter.userExt, next.hasAgentFilter, next.selectedAgentName);
        filter.userExt = value;
        next.hasAgentFilter = true;
    } else {
        next.selectedQueueName = nameFor(filter.groupExt, next.hasQueueFilter, next.selectedQueueName);
        filter.groupExt = value;
        next.hasQueueFilter = true;
    }
    next.currentFilter = filter;
    co_await applyFilterChange(std::move(next));
}

QCoro::Task<void> DisplayPerformanceCubit::clearDateFilter() { co_await clearFilter(FilterPart::date); }
QCoro::Task<void> DisplayPerformanceCubit::clearAgentFilter() { co_await clearFilter(FilterPart::agent); }
QCoro::Task<void> DisplayPerformanceCubit::clearQueueFilter() { co_await clearFilter(FilterPart::queue); }

// Removes one part of the filter and leaves the other two. The value, its flag and what is
// displayed for it are reset together, so that no chip or date outlives its filter.
QCoro::Task<void> DisplayPerformanceCubit::clearFilter(FilterPart part) {
    if (isClosed())
        co_return;
    PerformanceFilter filter = state().currentFilter.value_or(PerformanceFilter{});
    State next = copy();
    switch (part) {
    case FilterPart::date:
        filter.dateRange.reset();
        next.hasDateFilter = false;
        next.fromDate.reset();
        next.toDate.reset();
        break;
    case FilterPart::agent:
        filter.userExt.reset();
        next.hasAgentFilter = false;
        next.selectedAgentName.reset();
        break;
    case FilterPart::queue:
        filter.groupExt.reset();
        next.hasQueueFilter = false;
        next.selectedQueueName.reset();
        break;
    }
    next.currentFilter = filter;
    co_await applyFilterChange(std::move(next));
}

QCoro::Task<void> DisplayPerformanceCubit::clearAllFilters() {
    if (isClosed())
        co_return;
    State next = copy();
    next.hasDateFilter = next.hasAgentFilter = next.hasQueueFilter = false;
    // An empty filter, not an absent one. Clearing all parts in one snapshot means one save and
    // one reload of both reports instead of three.
    next.currentFilter = PerformanceFilter{};
    next.selectedAgentName.reset();
    next.selectedQueueName.reset();
    next.fromDate.reset();
    next.toDate.reset();
    co_await applyFilterChange(std::move(next));
}

void DisplayPerformanceCubit::switchToOutPerformance() {
    if (isClosed())
        return;
    State next = copy();
    next.isOutPerformance = true;
    publish(next);
    // Raises the outbound generation, so an outbound answer still on its way is dropped in favour
    // of this one. A running inbound request is not affected and still lands in its own slot.
    runDetached(
        fetchOutPerformance(next.activeDateRange(), next.activeUserExt(), outboundQueue(next.activeGroupExt())));
}

void DisplayPerformanceCubit::switchToInPerformance() {
    if (isClosed())
        return;
    State next = copy();
    next.isOutPerformance = false;
    publish(next);
    runDetached(fetchPerformance(next.activeDateRange(), next.activeUserExt(), next.activeGroupExt()));
}

// Does not go through loadOf, so an exception from the repository reaches the caller as it is, and
// the loading count is not touched. No member is used after the await.
QCoro::Task<AgentUserResponse> DisplayPerformanceCubit::getAgentUsers() {
    const ApiResult<AgentUserResponse> result = co_await repo_->getUsers();
    if (!result.value())
        throw std::runtime_error(
            result.error()->message.value_or(QStringLiteral("Failed to fetch users")).toStdString());
    co_return *result.value();
}

QCoro::Task<GroupsResponse> DisplayPerformanceCubit::getGroups() {
    const ApiResult<GroupsResponse> result = co_await repo_->getGroups();
    if (!result.value())
        throw std::runtime_error(
            result.error()->message.value_or(QStringLiteral("Failed to fetch groups")).toStdString());
    co_return *result.value();
}

// This and the getters below work from the inbound report in the current state on each call and
// keep no result here, so they follow whatever was published last.
QList<performance::QueueResult> DisplayPerformanceCubit::getQueueResults() const {
    return PerformanceService::getQueueResults(state().report());
}

QList<std::pair<QString, performance::Agent>> DisplayPerformanceCubit::getAgentsByPerformance() const {
    return PerformanceService::getAgentsByPerformance(state().report());
}

QList<std::pair<QString, int64_t>> DisplayPerformanceCubit::getServiceLevelData() const {
    return PerformanceService::getServiceLevelData(state().report());
}

double DisplayPerformanceCubit::getAnswerRatePercentage() const {
    return PerformanceService::getAnswerRatePercentage(state().report());
}
