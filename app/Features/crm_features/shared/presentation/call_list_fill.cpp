/*
 * Folds bursts of model, scroll-range, show and resize events into one queued check, which calls
 * loadMore() at most once. The page that arrives raises summaryChanged and so schedules the next
 * check: filling goes on one page at a time until the list can scroll, the data ends or a page
 * adds no rows.
 */
#include "Features/crm_features/shared/presentation/call_list_fill.h"

#include "Features/crm_features/shared/presentation/call_list_model.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

CallListFiller::CallListFiller(CallListModel *model, QAbstractScrollArea *area, QWidget *view,
                               std::function<bool()> fits)
    : QObject(view), model_(model), area_(area), view_(view), fits_(std::move(fits)) {
    connect(model, &CallListModel::summaryChanged, this, &CallListFiller::schedule);
    // Page 1 again (a reload, a search, a range): filling starts over.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { rowsAtLastAsk_ = -1; });
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CallListFiller::schedule);
    view->installEventFilter(this);
    area->installEventFilter(this);
    schedule();
}

void CallListFiller::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before check(), so a signal raised inside loadMore() queues another look
            // instead of being dropped.
            scheduled_ = false;
            check();
        },
        Qt::QueuedConnection);
}

bool CallListFiller::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        schedule();
    return QObject::eventFilter(watched, event);
}

void CallListFiller::check() {
    if (!model_ || !area_ || !view_->isVisible())
        return;
    const CallListModel::Summary summary = model_->summary();
    const int rows = model_->rowCount();
    if (summary.status != CallListStatus::success || !summary.hasMoreData || summary.loadMoreError || rows == 0 ||
        rows == rowsAtLastAsk_)
        return;
    if (area_->verticalScrollBar()->maximum() > 0 || (fits_ && !fits_()))
        return;
    // Noted before the call: if loadMore() signals at once without new rows, the next check
    // compares 20 with 20 and stops.
    rowsAtLastAsk_ = rows;
    model_->loadMore();
}
