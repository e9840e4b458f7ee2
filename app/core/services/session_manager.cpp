#include "core/services/session_manager.h"

#include "core/networking/http_client_factory.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "services/error_log_service.h"

#include <array>

namespace {

const QString prefix = QStringLiteral("🔒 SessionManager: ");

} // namespace

SessionManager &SessionManager::instance() {
    static auto *manager = new SessionManager;
    return *manager;
}

QCoro::Task<void> SessionManager::forceLogout(QString reason) {
    if (running_)
        co_return;
    running_ = true;
    try {
        printLine(prefix + QStringLiteral("Force logout initiated. Reason: ") + reason);
        co_await stopSip();
        co_await clearStoredSession();
        returnToSplash();
        printLine(prefix + QStringLiteral("Force logout completed"));
    } catch (...) {
        printLine(prefix + QStringLiteral("Error during force logout: ") + errorText(std::current_exception()));
    }
    running_ = false;
    Q_EMIT forcedLogoutFinished();
}

QCoro::Task<void> SessionManager::stopSip() {
    const auto &stop = SessionHooks::instance().stopSip;
    if (!stop)
        co_return;
    std::exception_ptr failure;
    try {
        co_await stop();
        printLine(prefix + QStringLiteral("Desktop SIP stopped"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(prefix + QStringLiteral("Error unregistering SIP: ") + errorText(failure));
}

QCoro::Task<void> SessionManager::clearStoredSession() {
    std::exception_ptr failure;
    try {
        SharedPref &preferences = SharedPref::preferences();
        const std::array<QString, 3> preserved{QStringLiteral("savedUsers"), QStringLiteral("mode"),
                                               QStringLiteral("LOCALE")};
        std::array<std::optional<QString>, 3> values;
        for (size_t i = 0; i < preserved.size(); ++i)
            values[i] = preferences.getString(preserved[i]);
        co_await preferences.clearPreferences();
        HttpClientFactory::clearAuthorizationHeader();
        ErrorLogService::setHideCallerNumbers(true); // no tenant, no "showCid"
        for (size_t i = 0; i < preserved.size(); ++i) {
            if (values[i])
                co_await preferences.setString(preserved[i], *values[i]);
        }
        QCoro::Task<void> statusReset = preferences.setInt(QStringLiteral("currentStatus"), 0);
        co_await std::move(statusReset);
        printLine(prefix + QStringLiteral("Preferences cleared (preserved: savedUsers, theme, language)"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(prefix + QStringLiteral("Error clearing Preferences: ") + errorText(failure));
}

void SessionManager::returnToSplash() {
    const auto &replaceAll = SessionHooks::instance().replaceAllRoutes;
    try {
        if (!replaceAll || !replaceAll(QStringLiteral("/"))) {
            printLine(prefix + QStringLiteral("Navigator not available"));
            return;
        }
        printLine(prefix + QStringLiteral("Navigated to login screen"));
    } catch (const std::exception &error) {
        printLine(prefix + QStringLiteral("Error navigating to login: ") + QString::fromUtf8(error.what()));
    }
}
