/*
 * Sets up the compact call list screen for missed calls: its texts, its loading, error and empty
 * views, and its rows. The cubit is not made here but looked up among the parents, and the model's
 * callbacks turn the screen's requests into cubit calls. Each row offers two actions: calling
 * back, which goes through the dialpad service, and marking as done, which goes to the cubit.
 */
#include "Features/crm_features/missed_display/presentation/mobile/mobile_missed_calls_view.h"

#include "Features/crm_features/missed_display/presentation/widgets/missed_call_list_item.h"
#include "Features/crm_features/missed_display/presentation/widgets/states/missed_calls_states.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/services/dialpad_service.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"

namespace missed_compact_detail {

void showSnack(QWidget *context, const QString &text, const QColor &color) {
    MessageBarRequest request;
    request.text = text;
    request.background = color;
    crm_page::showRequest(context, request);
}

MissedCallsViewBody::Model *missedModel(QWidget *parent) {
    return new MissedCallsViewBody::Model(
        findAbove<MissedCallsCubit>(parent), [](const MissedCall &) { return false; },
        {[](MissedCallsCubit &cubit) { runDetached(cubit.fetchMissedCalls()); },
         [](MissedCallsCubit &cubit) { runDetached(cubit.loadMoreMissedCalls()); },
         [](MissedCallsCubit &cubit, const QString &text) { cubit.searchMissedCalls(text); },
         [](MissedCallsCubit &cubit, const QString &start, const QString &end) {
             runDetached(cubit.filterByDateRange(start, end));
         }});
}

// Drops the yes or no of the mark; the outcome can still be read from the cubit's state.
QCoro::Task<void> markDone(MissedCallsCubit *cubit, QString number) {
    QCoro::Task<bool> marking = cubit->markMissedCallDone(number);
    co_await std::move(marking);
}

} // namespace missed_compact_detail

using namespace missed_compact_detail;

MissedCallsViewBody::MissedCallsViewBody(QWidget *parent, bool pagesOnScroll)
    : CompactCallListScreen(
          [this] {
              CompactCallListLook look;
              look.objectName = QStringLiteral("MissedCallsViewBody");
              look.title = QStringLiteral("Missed Calls");
              look.pickerTitle = QStringLiteral("Filter missed calls");
              look.searchHint = QStringLiteral("Search by phone number, agent or queue");
              look.exportTitle = QStringLiteral("Export Missed Calls");
              look.exportQuestion = QStringLiteral("Do you want to export all missed calls to Excel?");
              look.loadingView = [](QWidget *p) { return new missed_display::MissedCallsLoadingState(p); };
              look.errorView = [](const QString &message, std::function<void()> retry, QWidget *p) {
                  return new missed_display::MissedCallsErrorState(message, std::move(retry), p);
              };
              look.emptyView = [](bool search, const QString &query, std::function<void()> clear, QWidget *p) {
                  return new missed_display::MissedCallsEmptyState(search, query, std::move(clear), p);
              };
              look.row = [this](int row, QWidget *p) -> QWidget * {
                  // The row works on its own copy of the call, so its actions keep their number
                  // when the list behind it changes.
                  const MissedCall call = model()->row(row);
                  // The row the actions came from: their messages show only while it is there.
                  auto guard = std::make_shared<QPointer<QWidget>>();
                  // The callbacks are needed to make the item, yet they must know the item, so
                  // they share a guard that is filled right after. It empties when the row is
                  // destroyed.
                  auto *item = new MissedCallListItem(
                      call, [this, call, guard] { runDetached(callBack(call, *guard)); },
                      [this, call, guard] {
                          // Without a number there is nothing to mark, as the server and the list
                          // both go by it. A row that is already gone or a missing cubit also ends
                          // the action here, with no message.
                          if (call.callerNumber && !call.callerNumber->isEmpty() && *guard && model()->cubit())
                              runDetached(markDone(model()->cubit(), *call.callerNumber));
                      },
                      p);
                  *guard = item;
                  return item;
              };
              return look;
          }(),
          missedModel(parent), pagesOnScroll, parent) {}

// Call and row are taken by value, because the coroutine must not depend on the row that started
// it. The row serves only as the place for messages: if it has gone, a refusal stays silent, but a
// valid call is still requested.
QCoro::Task<void> MissedCallsViewBody::callBack(MissedCall call, QPointer<QWidget> row) {
    if (!call.callerNumber || call.callerNumber->isEmpty()) {
        if (row)
            showSnack(row, QStringLiteral("No phone number available"), QColor(0xEF, 0x44, 0x44));
        co_return;
    }
    // Checked after the number, so a call without one reports that first, even while the phone is
    // not registered.
    if (!SipServiceFactory::instance().isRegistered()) {
        if (row)
            showSnack(row, QStringLiteral("Please register first"), QColor(0xF5, 0x7C, 0x00));
        co_return;
    }
    // Through the dial panel's one rule: refused while a call is live, never a second live call.
    dialpadService().requestCall(*call.callerNumber);
}
