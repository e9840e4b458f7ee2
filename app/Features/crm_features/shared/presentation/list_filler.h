#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class CallListModel;
class QAbstractScrollArea;
class QWidget;

// Asks a paged list for its next page while its rows leave nothing to scroll: only scrolling asks for more, and
// rows that fit the view cannot be scrolled, so a tall view would show page 1 as the whole list. Every paged
// list (the CRM sections and the call lists, desktop and compact) fills itself with this one rule: while the
// list can take its next page (more data, nothing loading, no failed page waiting for its Retry, no search
// waiting to start) and nothing scrolls, ask for it. It looks again once the events already queued have run
// (the rows' layout) after rows are placed (schedule), a change of the scroll range, and a change of the
// view's size or visibility, such as a window made taller.
//
// Its one bound: a page that brought no rows stops it until the list starts over (restart). A server whose
// paging keeps promising more while sending nothing would otherwise be asked page after page without end. The
// list state holders show such a page as a failed next page (crm::emptyNextPageText) with Retry, so the agent
// sees where the list stopped and why, and can ask again. Any other page either adds rows or ends the filling,
// so no count of pages is needed.
class ListFiller : public QObject {
public:
    struct Hooks {
        std::function<bool()> canLoad; // the list shows rows and would take its next page now
        std::function<int()> rowCount; // rows loaded so far
        std::function<void()> loadMore;
        // Optional: whether the rows as laid out now leave nothing to scroll (besides the scroll bar's range,
        // which can lag behind a layout still to come).
        std::function<bool()> fits;
    };

    // area scrolls the rows; view is the list's page, whose size and visibility count. It lives as long as view.
    ListFiller(QAbstractScrollArea *area, QWidget *view, Hooks hooks);

    // The filler of a call list: it looks after every change of the list and starts over with each new page 1.
    static ListFiller *forCallList(CallListModel *model, QAbstractScrollArea *area, QWidget *view,
                                   std::function<bool()> fits = {});

    // Looks once the events already queued have run.
    void schedule();
    // The list starts over from page 1: it may ask again.
    void restart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QPointer<QAbstractScrollArea> area_;
    QWidget *view_;
    Hooks hooks_;
    bool scheduled_ = false;
    int rowsAtLastAsk_ = -1; // the row count when the last page was asked for; -1 after a restart
};
