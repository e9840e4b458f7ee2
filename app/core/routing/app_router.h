#pragma once

#include "core/routing/route.h"

#include <QString>
#include <QWidget>

#include <any>
#include <map>
#include <optional>

namespace kivora::sip {
class UserAgent;
}

// Route arguments by key, as "/callScreen" and the report routes take them.
using RouteArguments = std::map<QString, std::any>;

struct RouteSettings {
    QString name;
    std::optional<RouteArguments> arguments;
};

class RouteArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a route name and its arguments into a page route. Arguments are read at once; a wrong
// argument type (or "/callScreen" without a call) throws RouteArgumentError to the caller.
class AppRouter {
public:
    // sipUserAgent: the root view's, handed to the pages that take one ("/callScreen").
    static RoutePtr generateRoute(const RouteSettings &settings, kivora::sip::UserAgent *sipUserAgent = nullptr);
    static const QStringList &routeNames();
};

// The page shown for a name outside the route table.
class RouteNotFoundPage : public QWidget {
public:
    explicit RouteNotFoundPage(QWidget *parent = nullptr);
};
