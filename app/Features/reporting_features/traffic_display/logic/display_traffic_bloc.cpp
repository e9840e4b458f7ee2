/*
 * Turns screen events into loads and publishes the results as new states. Events that change the
 * direction or the dates emit that change first and then start a load; load counts itself as
 * running, awaits the repository and merges the answer into the state current at that time. The
 * running count and the two generation counters are shared by overlapping loads.
 */
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "core/utils/run_detached.h"

#include <QPointer>

DisplayTrafficBloc::DisplayTrafficBloc(std::shared_ptr<DisplayTrafficRepo> repo, QObject *parent)
    : Cubit<State>(State{}, parent), repo_(std::move(repo)) {}

DisplayTrafficBloc::~DisplayTrafficBloc() { close(); }

QString DisplayTrafficBloc::dateRangeText(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end) {
    // The ends are wall-clock times as the panel gave them (DateRangeDraft::wallClock), written unchanged: a
    // conversion would shift them, and a local date-time at a midnight daylight-saving start is invalid.
    auto text = [](const std::optional<QDateTime> &date) {
        return date ? date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("null");
    };
    return text(start) + QStringLiteral(" - ") + text(end);
}

// Base for new states: drops the old error and derives isLoading, so change running_ before
// calling this.
DisplayTrafficState DisplayTrafficBloc::next() const {
    State next = state();
    next.error.reset();
    next.isLoading = running_ > 0;
    return next;
}

void DisplayTrafficBloc::add(DisplayTrafficEvent event) {
    if (isClosed())
        return;
    if (auto *in = std::get_if<LoadInTrafficData>(&event)) {
        // The dates serve this request alone; the state's own range stays as it was.
        runDetached(load(false, in->start, in->end));
    } else if (auto *out = std::get_if<LoadOutTrafficData>(&event)) {
        runDetached(load(true, out->start, out->end));
    } else if (auto *type = std::get_if<ChangeTrafficTypeEvent>(&event)) {
        State changed = next();
        changed.isOutTraffic = type->isOutTraffic;
        emit(changed);
        // Reuses the stored range, so switching direction keeps the filter.
        runDetached(load(changed.isOutTraffic, changed.fromDate, changed.toDate));
    } else if (auto *filters = std::get_if<ApplyFiltersEvent>(&event)) {
        const bool set = filters->start || filters->end;
        State changed = next();
        changed.fromDate = filters->start;
        changed.toDate = filters->end;
        changed.hasDateFilter = changed.hasActiveFilters = set;
        emit(changed);
        runDetached(load(changed.isOutTraffic, filters->start, filters->end));
    }
}

QCoro::Task<void> DisplayTrafficBloc::load(bool outbound, std::optional<QDateTime> start,
                                           std::optional<QDateTime> end) {
    quint64 &generation = outbound ? outGeneration_ : inGeneration_;
    // With two inbound loads started, the first holds 1 and the second 2; when the first answers,
    // 1 no longer equals inGeneration_ and its data is dropped.
    const quint64 mine = ++generation;
    ++running_;
    emit(next());
    const QString range = dateRangeText(start, end);
    QPointer<CubitBase> self(this);
    std::optional<traffic::TrafficResponse> in;
    std::optional<traffic::OutTrafficResponse> out;
    QString failure;
    try {
        if (outbound) {
            const ApiResult<traffic::OutTrafficResponse> result = co_await repo_->getOutTraffic(range);
            out = result.value();
        } else {
            const ApiResult<traffic::TrafficResponse> result = co_await repo_->getTraffic(range);
            in = result.value();
        }
    } catch (...) {
        failure = crm::errorTextOf(std::current_exception());
    }
    // The object may be gone after the await, so self is tested before any member is touched.
    if (!self || isClosed())
        co_return;
    // Superseded loads count down too, or isLoading would stay on.
    --running_;
    // Built from the present state, so changes made while waiting are kept.
    State done = next();
    if (mine == (outbound ? outGeneration_ : inGeneration_)) {
        if (in && !outbound)
            done.inTrafficData = std::move(in);
        else if (out && outbound)
            done.outTrafficData = std::move(out);
        else
            done.error = (outbound ? QStringLiteral("Failed to load out-traffic data: ")
                                   : QStringLiteral("Failed to load in-traffic data: ")) +
                         failure;
    }
    emit(std::move(done));
}
