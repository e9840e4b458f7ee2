#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class CallListModel;
class QAbstractScrollArea;
class QWidget;

// Asks a call list for its next page while its rows leave nothing to scroll: a scroll that cannot happen
// would never ask for it, and a tall view would show page 1 as the whole list. It looks again after each
// change of the list, of the scroll range and of the view's size or visibility, once the events already
// queued (the rows' layout) have run. A failed page waits for its retry, and a page that brought no rows
// stops it, so a server that keeps promising more never makes it loop.
class CallListFiller : public QObject {
public:
    // fits answers whether the rows as laid out now leave nothing to scroll (besides the scroll bar's own
    // range, which can lag behind a layout still to come); none: the scroll bar alone decides.
    CallListFiller(CallListModel *model, QAbstractScrollArea *area, QWidget *view,
                   std::function<bool()> fits = nullptr);

    // Looks once the events already queued have run.
    void schedule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QPointer<CallListModel> model_;
    QPointer<QAbstractScrollArea> area_;
    QWidget *view_;
    std::function<bool()> fits_;
    bool scheduled_ = false;
    int rowsAtLastAsk_ = -1; // the row count when the last page was asked for; -1 after page 1
};
