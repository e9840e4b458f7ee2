/*
 * Scroll-range changes, show and resize events and a call list's signals all end in schedule,
 * which folds a burst of them into one queued check. A check asks for at most one page; the rows
 * it brings change the range or the summary, and that schedules the next look, so filling advances
 * through the event loop rather than in a loop of its own.
 */
#include "Features/crm_features/shared/presentation/list_filler.h"

#include "Features/crm_features/shared/presentation/call_list_model.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

ListFiller::ListFiller(QAbstractScrollArea *area, QWidget *view, Hooks hooks)
    : QObject(view), area_(area), view_(view), hooks_(std::move(hooks)) {
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ListFiller::schedule);
    view->installEventFilter(this);
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    schedule();
}

ListFiller *ListFiller::forCallList(CallListModel *model, QAbstractScrollArea *area, QWidget *view,
                                    std::function<bool()> fits) {
    QPointer<CallListModel> list(model);
    Hooks hooks;
    hooks.canLoad = [list] {
        if (!list)
            return false;
        const CallListModel::Summary summary = list->summary();
        return summary.status == CallListStatus::success && summary.hasMoreData && !summary.loadMoreError;
    };
    hooks.rowCount = [list] { return list ? list->rowCount() : 0; };
    hooks.loadMore = [list] {
        if (list)
            list->loadMore();
    };
    hooks.fits = std::move(fits);
    auto *filler = new ListFiller(area, view, std::move(hooks));
    connect(model, &CallListModel::summaryChanged, filler, &ListFiller::schedule);
    // Page 1 again (a reload, a search, a range): filling starts over.
    connect(model, &QAbstractItemModel::modelReset, filler, &ListFiller::restart);
    return filler;
}

void ListFiller::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before check runs, so a signal that loadMore raises at once can queue
            // another look instead of being swallowed.
            scheduled_ = false;
            check();
        },
        Qt::QueuedConnection);
}

void ListFiller::restart() { rowsAtLastAsk_ = -1; }

bool ListFiller::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        schedule();
    return QObject::eventFilter(watched, event);
}

void ListFiller::check() {
    if (!area_ || !view_->isVisible() || !area_->isVisible() || !hooks_.canLoad())
        return;
    const int rows = hooks_.rowCount();
    // With 20 rows and nothing to scroll, 20 is remembered and a page asked for; a further look at
    // 20 stops here, while 40 rows may ask again. An empty list never asks.
    if (rows == 0 || rows == rowsAtLastAsk_)
        return;
    if (area_->verticalScrollBar()->maximum() > 0 || (hooks_.fits && !hooks_.fits()))
        return;
    rowsAtLastAsk_ = rows;
    hooks_.loadMore();
}
