/*
 * Keeps a vector of routes and their pages in step with the widget stack, the last entry being the
 * one shown. A change first updates the vector and the visible page, then tells the observers, and
 * only then disposes of what left, so observers still get live routes. Disposing completes the
 * route's result, which ends the wait of the push that opened it.
 */
#include "core/routing/navigator.h"

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent) { setObjectName(QStringLiteral("Navigator")); }

// Routes still open complete empty, so their pushes are not left waiting.
Navigator::~Navigator() {
    for (auto &entry : entries_)
        entry.route->popped().complete({});
}

Navigator::Entry Navigator::makeEntry(RoutePtr route) {
    QWidget *page = guard_ ? guard_(*route) : route->buildPage();
    addWidget(page);
    return {std::move(route), page};
}

void Navigator::showTop() {
    if (!entries_.empty())
        setCurrentWidget(entries_.back().page);
}

void Navigator::dispose(Entry &entry, std::any result) {
    removeWidget(entry.page);
    // Deleted later, since the page may itself be running the code that popped it.
    entry.page->deleteLater();
    entry.route->popped().complete(std::move(result));
}

QCoro::Task<std::any> Navigator::push(RoutePtr route) {
    const RoutePtr previous = entries_.empty() ? nullptr : entries_.back().route;
    Completer<std::any> result = route->popped();
    // The page is built before the vector changes, so a throwing builder leaves the entries as
    // they were.
    entries_.push_back(makeEntry(route));
    showTop();
    for (auto *observer : observers_)
        observer->didPush(*route, previous.get());
    co_return co_await result;
}

void Navigator::pushReplacement(RoutePtr route) {
    if (entries_.empty()) {
        // Nothing to replace: the route simply becomes the first one.
        entries_.push_back(makeEntry(route));
        showTop();
        for (auto *observer : observers_)
            observer->didReplace(nullptr, *route);
        return;
    }
    Entry old = entries_.back();
    entries_.back() = makeEntry(route);
    showTop();
    for (auto *observer : observers_)
        observer->didReplace(old.route.get(), *route);
    dispose(old, {});
}

void Navigator::pushAndRemoveUntil(RoutePtr route, const std::function<bool(const Route &)> &keep) {
    const RoutePtr previous = entries_.empty() ? nullptr : entries_.back().route;
    entries_.push_back(makeEntry(route));
    showTop();
    for (auto *observer : observers_)
        observer->didPush(*route, previous.get());
    while (entries_.size() > 1) {
        Entry &below = entries_[entries_.size() - 2];
        if (keep(*below.route))
            break;
        // Copied, as erase ends the reference. With A, B, C open, pushing D and keeping A removes
        // C (B is then below), then B, which leaves A, D.
        Entry removed = below;
        entries_.erase(entries_.end() - 2);
        const Route *newBelow = entries_.size() > 1 ? entries_[entries_.size() - 2].route.get() : nullptr;
        for (auto *observer : observers_)
            observer->didRemove(*removed.route, newBelow);
        dispose(removed, {});
    }
}

bool Navigator::pop(std::any result) {
    // The first route stays, so back() is still valid after pop_back.
    if (!canPop())
        return false;
    Entry top = entries_.back();
    entries_.pop_back();
    showTop();
    for (auto *observer : observers_)
        observer->didPop(*top.route, entries_.back().route.get());
    dispose(top, std::move(result));
    return true;
}
