#pragma once

#include "core/routing/route.h"

#include <QCoroTask>
#include <QStackedWidget>

#include <vector>

// The route stack of the main window: the top route's page is shown, the pages below stay alive.
class Navigator : public QStackedWidget {
public:
    // Builds a page; may stand in a fallback view for a page whose construction throws.
    using PageGuard = std::function<QWidget *(const Route &route)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void setPageGuard(PageGuard guard) { guard_ = std::move(guard); }
    void addObserver(NavigatorObserver *observer) { observers_.push_back(observer); }

    // Pushes the route; the task completes with the value the route is popped with.
    QCoro::Task<std::any> push(RoutePtr route);
    // Replaces the top route (its result completes empty).
    void pushReplacement(RoutePtr route);
    // Pushes the route, then removes the routes below it until keep(route) is true; with a keep
    // that is never true, the new route is left alone on the stack.
    void pushAndRemoveUntil(RoutePtr route, const std::function<bool(const Route &)> &keep);
    // Pops the top route with a result; false when only one route is left.
    bool pop(std::any result = {});
    bool canPop() const { return entries_.size() > 1; }

    const Route *topRoute() const { return entries_.empty() ? nullptr : entries_.back().route.get(); }
    QWidget *topPage() const { return entries_.empty() ? nullptr : entries_.back().page; }
    int depth() const { return int(entries_.size()); }

private:
    struct Entry {
        RoutePtr route;
        QWidget *page;
    };

    Entry makeEntry(RoutePtr route);
    void showTop();
    void dispose(Entry &entry, std::any result);

    std::vector<Entry> entries_;
    std::vector<NavigatorObserver *> observers_;
    PageGuard guard_;
};
