#pragma once

#include "core/routing/route.h"

// Writes every change of the route stack to the application log.
class AppNavigatorObserver : public NavigatorObserver {
public:
    void didPush(const Route &route, const Route *previous) override;
    void didPop(const Route &route, const Route *revealed) override;
    void didReplace(const Route *oldRoute, const Route &newRoute) override;
    void didRemove(const Route &route, const Route *previous) override;

    // A route as the log names it: "null" when there is none.
    static QString describe(const Route *route);
};
