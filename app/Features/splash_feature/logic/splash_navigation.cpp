/*
 * Turns the sign-in facts into a route name and a console line. Neither function reads the store
 * or navigates: a missing token alone is enough for "/login".
 */
#include "Features/splash_feature/logic/splash_navigation.h"

namespace {
QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

QString SplashNavigation::destination(bool isAuthenticated, bool rememberMe, bool hasToken) {
    return isAuthenticated && rememberMe && hasToken ? QStringLiteral("/home") : QStringLiteral("/login");
}

QString SplashNavigation::consoleLine(bool isAuthenticated, bool rememberMe) {
    return QStringLiteral("isRememberMe: ") + text(rememberMe) + QStringLiteral(", isAuthinticated: ") +
           text(isAuthenticated);
}
