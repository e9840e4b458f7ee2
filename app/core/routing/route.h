#pragma once

#include "core/utils/completer.h"

#include <QString>

#include <any>
#include <functional>
#include <memory>

class QWidget;

// A full-window page in the navigator. The page is built when the route is first shown.
// Routes from the route table carry no name; logs then name them by their type.
class Route {
public:
    using PageBuilder = std::function<QWidget *()>;

    explicit Route(PageBuilder buildPage, QString name = {}, QString typeName = QStringLiteral("PageRoute"))
        : buildPage_(std::move(buildPage)), name_(std::move(name)), typeName_(std::move(typeName)) {}

    const QString &name() const { return name_; }
    // Its name when it has one, else its type.
    QString description() const { return name_.isEmpty() ? typeName_ : name_; }

    QWidget *buildPage() const { return buildPage_(); }

    // Completes with the value the route is popped with (empty when removed without one).
    Completer<std::any> &popped() { return popped_; }

private:
    PageBuilder buildPage_;
    QString name_;
    QString typeName_;
    Completer<std::any> popped_;
};

using RoutePtr = std::shared_ptr<Route>;

// Tells of every change of the route stack.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const Route &route, const Route *previous) = 0;
    virtual void didPop(const Route &route, const Route *revealed) = 0;
    virtual void didReplace(const Route *oldRoute, const Route &newRoute) = 0;
    virtual void didRemove(const Route &route, const Route *previous) = 0;
};
