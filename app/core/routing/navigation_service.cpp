#include "core/routing/navigation_service.h"

#include "core/utils/print_line.h"

NavigationService &NavigationService::instance() {
    static NavigationService service;
    return service;
}

std::optional<QCoro::Task<std::any>> NavigationService::pushNamed(RouteArguments arguments) {
    printLine(QStringLiteral("NavigationService: navigator key %1, navigator %2")
                  .arg(QStringLiteral("[GlobalKey<NavigatorState>]"),
                       navigator_ ? QStringLiteral("attached") : QStringLiteral("null")));
    if (!navigator_)
        return std::nullopt;
    return navigator_->push(AppRouter::generateRoute({QStringLiteral("/callScreen"), std::move(arguments)}));
}
