/*
 * Sets up the compact outbound screen from two parts: a model that turns the screen's requests
 * into cubit calls, and a look that holds its texts and builds its rows and state views. Both are
 * made while the base class is being constructed, so neither may use the screen yet.
 */
#include "Features/crm_features/outbound_features/presentation/mobile/mobile_outbound_view.h"

#include "Features/crm_features/outbound_features/presentation/widgets/outbound_call_list_item.h"
#include "Features/crm_features/outbound_features/presentation/widgets/states/outbound_calls_states.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"

namespace outbound_compact_detail {

OutboundCallsViewBody::Model *outboundModel(QWidget *parent) {
    // The row test answers false for each call, so this screen marks none of them; the desktop
    // page passes a test for a listen URL here. The cubit's tasks are run detached because the
    // model's callbacks return nothing to wait on.
    return new OutboundCallsViewBody::Model(
        findAbove<OutboundCubit>(parent), [](const OutboundCall &) { return false; },
        {[](OutboundCubit &cubit) { runDetached(cubit.fetchOutboundCalls()); },
         [](OutboundCubit &cubit) { runDetached(cubit.loadMoreOutboundCalls()); },
         [](OutboundCubit &cubit, const QString &text) { cubit.searchOutboundCalls(text); },
         [](OutboundCubit &cubit, const QString &start, const QString &end) {
             runDetached(cubit.filterByDateRange(start, end));
         }});
}

// Receives a view whose base is not constructed yet, so it may store the pointer but not call
// through it.
CompactCallListLook outboundCompactLook(OutboundCallsViewBody *view) {
    CompactCallListLook look;
    look.objectName = QStringLiteral("OutboundCallsViewBody");
    look.title = QStringLiteral("Outbound Calls");
    look.pickerTitle = QStringLiteral("Filter outbound calls");
    look.searchHint = QStringLiteral("Search by phone number or destination");
    look.exportTitle = QStringLiteral("Export Outbound Calls");
    look.exportQuestion = QStringLiteral("Do you want to export all outbound calls to Excel?");
    look.loadingView = [](QWidget *p) { return new outbound_features::AnsweredCallsLoadingState(p); };
    look.errorView = [](const QString &message, std::function<void()> retry, QWidget *p) {
        return new outbound_features::MissedCallsErrorState(message, std::move(retry), p);
    };
    look.emptyView = [](bool search, const QString &query, std::function<void()> clear, QWidget *p) {
        return new outbound_features::OutboundCallsEmptyState(search, query, std::move(clear), p);
    };
    // Reads the model when a row is built, by which time the view is complete.
    look.row = [view](int row, QWidget *p) -> QWidget * {
        return new OutboundCallListItem(view->model()->row(row), p);
    };
    return look;
}

} // namespace outbound_compact_detail

using namespace outbound_compact_detail;

OutboundCallsViewBody::OutboundCallsViewBody(QWidget *parent)
    : CompactCallListScreen(outboundCompactLook(this), outboundModel(parent), false, parent) {}
