#pragma once

#include <QString>

// Where the splash sends the user: the workspace only for a remembered sign-in whose token is still
// stored. Without a credential store the token lasts one run, and a keyring left locked gives none:
// the flags alone would open a workspace that can do nothing.
struct SplashNavigation {
    static inline const QString authenticatedKey = QStringLiteral("isAuthenticated");
    static inline const QString rememberMeKey = QStringLiteral("rememberMe");
    static inline const QString tokenKey = QStringLiteral("accessToken"); // protected

    // "/home" when all three hold, else "/login".
    static QString destination(bool isAuthenticated, bool rememberMe, bool hasToken);
    // The console line printed before navigating.
    static QString consoleLine(bool isAuthenticated, bool rememberMe);
};
