#pragma once

#include <QString>

// Where the splash sends the user: the workspace only for a remembered sign-in.
struct SplashNavigation {
    static inline const QString authenticatedKey = QStringLiteral("isAuthenticated");
    static inline const QString rememberMeKey = QStringLiteral("rememberMe");

    // "/home" when both are true, else "/login".
    static QString destination(bool isAuthenticated, bool rememberMe);
    // The console line printed before navigating.
    static QString consoleLine(bool isAuthenticated, bool rememberMe);
};
