/*
 * Builds the compact answered-calls screen from two parts handed to CompactCallListScreen: a model
 * tied to the AnswerdCallsCubit found above the parent, and a look that holds the texts and the
 * widget factories. User actions pass through the model's callbacks into the cubit, and rows read
 * their calls back from that model.
 */
#include "Features/crm_features/answerd_features/presentation/mobile/mobile_answered_calls_view.h"

#include "Features/crm_features/answerd_features/presentation/widgets/answered_call_list_item.h"
#include "Features/crm_features/answerd_features/presentation/widgets/states/answered_calls_states.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"

namespace answered_compact_detail {

// The second argument is the per-call test that the desktop page fills with its recording check;
// here no call matches. Callbacks that start a cubit task run it detached, since they have nobody
// to await it.
MobileAnsweredCallsView::Model *answeredModel(QWidget *parent) {
    return new MobileAnsweredCallsView::Model(
        findAbove<AnswerdCallsCubit>(parent), [](const AnsweredCall &) { return false; },
        {[](AnswerdCallsCubit &cubit) { runDetached(cubit.fetchMissedCalls()); },
         [](AnswerdCallsCubit &cubit) { runDetached(cubit.loadMoreMissedCalls()); },
         [](AnswerdCallsCubit &cubit, const QString &text) { cubit.searchMissedCalls(text); },
         [](AnswerdCallsCubit &cubit, const QString &start, const QString &end) {
             runDetached(cubit.filterByDateRange(start, end));
         }});
}

// The view is still under construction when this runs, so it is merely captured; the row factory
// goes through it to the model when a row is asked for.
CompactCallListLook answeredCompactLook(MobileAnsweredCallsView *view) {
    CompactCallListLook look;
    look.objectName = QStringLiteral("MobileAnsweredCallsView");
    look.title = QStringLiteral("Answerd Calls");
    look.pickerTitle = QStringLiteral("Filter answered calls");
    look.searchHint = QStringLiteral("Search by phone number, agent or queue");
    look.exportTitle = QStringLiteral("Export Answered Calls");
    look.exportQuestion = QStringLiteral("Do you want to export all answered calls to Excel?");
    look.loadingView = [](QWidget *p) { return new answerd_features::AnsweredCallsLoadingState(p); };
    look.errorView = [](const QString &message, std::function<void()> retry, QWidget *p) {
        return new answerd_features::MissedCallsErrorState(message, std::move(retry), p);
    };
    look.emptyView = [](bool search, const QString &query, std::function<void()> clear, QWidget *p) {
        return new answerd_features::AnsweredCallsEmptyState(search, query, std::move(clear), p);
    };
    look.row = [view](int row, QWidget *p) -> QWidget * {
        return new AnsweredCallListItem(view->model()->row(row), p);
    };
    return look;
}

} // namespace answered_compact_detail

using namespace answered_compact_detail;

MobileAnsweredCallsView::MobileAnsweredCallsView(QWidget *parent)
    : CompactCallListScreen(answeredCompactLook(this), answeredModel(parent), true, parent) {}
