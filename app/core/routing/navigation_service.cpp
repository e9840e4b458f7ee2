/*
 * Opens the call screen from code that holds no widget, using the navigator and user agent
 * attached earlier. The route is generated before anything is pushed, so refused arguments leave
 * the stack as it was, are logged and reach the caller as an exception.
 */
#include "core/routing/navigation_service.h"

#include "core/utils/print_line.h"
#include "services/error_log_service.h"

NavigationService &NavigationService::instance() {
    static NavigationService service;
    return service;
}

std::optional<QCoro::Task<std::any>> NavigationService::pushNamed(RouteArguments arguments) {
    printLine(QStringLiteral("NavigationService: navigator key %1, navigator %2")
                  .arg(QStringLiteral("[GlobalKey<NavigatorState>]"),
                       navigator_ ? QStringLiteral("attached") : QStringLiteral("null")));
    // Checked before the arguments are read: without a navigator even bad ones give nullopt, not
    // an exception.
    if (!navigator_)
        return std::nullopt;
    RoutePtr route;
    try {
        route = AppRouter::generateRoute({QStringLiteral("/callScreen"), std::move(arguments)}, sipUserAgent_);
    } catch (const RouteArgumentError &error) {
        // The caller gets the type error; the log keeps it too.
        Json context = Json::object();
        context["route"] = "/callScreen";
        ErrorLogService::instance().log(QStringLiteral("Route arguments refused"), LogSeverity::error,
                                        LogOptions().withError(QString::fromUtf8(error.what())).withContext(context));
        throw;
    }
    return navigator_->push(route);
}
