/*
 * Turns each stack change a Navigator reports into one log action that holds two routes as text.
 * The four callbacks differ only in the action's name and the pair of keys, and share one helper
 * that does the writing. Routes are turned into strings at once, so the logged data holds no
 * pointer to them.
 */
#include "core/routing/app_navigator_observer.h"

#include "services/error_log_service.h"

namespace {

void logNavigation(const QString &action, const char *firstKey, const Route *first, const char *secondKey,
                   const Route *second) {
    ErrorLogService::instance().logAction(action,
                                          Json{{firstKey, AppNavigatorObserver::describe(first).toStdString()},
                                               {secondKey, AppNavigatorObserver::describe(second).toStdString()}});
}

} // namespace

QString AppNavigatorObserver::describe(const Route *route) {
    return route ? route->description() : QStringLiteral("null");
}

void AppNavigatorObserver::didPush(const Route &route, const Route *previous) {
    logNavigation(QStringLiteral("Navigation push"), "to", &route, "from", previous);
}

void AppNavigatorObserver::didPop(const Route &route, const Route *revealed) {
    logNavigation(QStringLiteral("Navigation pop"), "popped", &route, "revealed", revealed);
}

// On an empty stack there is no old route, and "old" is logged as "null".
void AppNavigatorObserver::didReplace(const Route *oldRoute, const Route &newRoute) {
    logNavigation(QStringLiteral("Navigation replace"), "old", oldRoute, "new", &newRoute);
}

void AppNavigatorObserver::didRemove(const Route &route, const Route *previous) {
    logNavigation(QStringLiteral("Navigation remove"), "removed", &route, "previous", previous);
}
