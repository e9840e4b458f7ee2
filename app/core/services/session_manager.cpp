/*
 * Runs a sign-out as one coroutine whose steps follow a fixed order and whose details come from a
 * SignOutPlan. Work outside this class goes through SessionHooks, where an empty hook skips its
 * step. The helpers log the failures they catch, so a failed wait, server call or SIP stop does
 * not hold up the rest. Only the clearing reports its outcome, which together with the plan
 * decides whether the user is forgotten and the route opened. The plain flag running_ admits one
 * sign-out at a time, so calls belong on one thread.
 */
#include "core/services/session_manager.h"

#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/networking/http_client_factory.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/error_log_service.h"

#include <optional>
#include <vector>

namespace {

const QString prefix = QStringLiteral("🔒 SessionManager: ");
// The server this machine signs in to is the machine's choice, not the session's: it outlives every
// sign-out, or the next sign-in would go to the other server.
const QString serverModeKey = QStringLiteral("serverMode");

} // namespace

// Fields not set here keep their defaults: a zero bound, no server call, a wait for SIP, and
// stopWhenNotCleared off, so the route opens even after a failed clearing.
SignOutPlan SignOutPlan::forced(QString reason) {
    SignOutPlan plan;
    plan.reason = std::move(reason);
    plan.keptTexts = {QStringLiteral("savedUsers"), QStringLiteral("mode"), QStringLiteral("LOCALE"), serverModeKey};
    plan.route = QStringLiteral("/");
    return plan;
}

SignOutPlan SignOutPlan::agent() {
    SignOutPlan plan;
    plan.title = QStringLiteral("Sign out");
    plan.reason = QStringLiteral("Signed out by the agent");
    plan.writesBound = agentWritesBound;
    plan.notifyServer = true;
    // The clearing does not wait for SIP here, so an agent leaving is not held up by a slow
    // unregistration.
    plan.waitForSip = false;
    plan.keptTexts = {QStringLiteral("mode"), QStringLiteral("LOCALE"), QStringLiteral("savedUsers"), serverModeKey};
    plan.keptFlags = {QStringLiteral("facility_always_on_top")};
    plan.route = QStringLiteral("/login");
    plan.stopWhenNotCleared = true;
    return plan;
}

SessionManager &SessionManager::instance() {
    // Never deleted, so a sign-out still suspended at exit does not lose its object.
    static auto *manager = new SessionManager;
    return *manager;
}

QCoro::Task<void> SessionManager::forceLogout(QString reason) {
    QCoro::Task<bool> running = signOut(SignOutPlan::forced(std::move(reason)));
    // The signal follows only a sign-out that this call ran. It is sent after a logged failure
    // too, since signOut returns true then as well.
    if (co_await std::move(running))
        Q_EMIT forcedLogoutFinished();
}

QCoro::Task<bool> SessionManager::signOut(SignOutPlan plan) {
    if (running_)
        co_return false;
    // Nothing suspends between the test and this line, so a second caller on the same thread
    // cannot slip in before the flag is set.
    running_ = true;
    bool sessionEnded = false;
    try {
        printLine(prefix + plan.title + QStringLiteral(" initiated. Reason: ") + plan.reason);
        // Before the token goes: a write that meets a revoked token is lost.
        co_await settleWrites(plan.writesBound);
        if (plan.notifyServer)
            co_await notifyServer();
        co_await stopSip(plan.waitForSip);
        const bool cleared = co_await clearStoredSession(plan);
        // After a failed clearing the forced plan goes on to the route, while the agent's plan
        // skips this block and ends in keepWrites.
        if (cleared || !plan.stopWhenNotCleared) {
            // Set before forgetUser, so an exception from a later step no longer leads to
            // keepWrites for a session that has ended.
            sessionEnded = true;
            forgetUser();
            openRoute(plan.route);
            printLine(prefix + plan.title + QStringLiteral(" completed"));
        }
    } catch (...) {
        printLine(prefix + QStringLiteral("Error during ") + plan.title.toLower() + QStringLiteral(": ") +
                  errorText(std::current_exception()));
    }
    if (!sessionEnded)
        keepWrites();
    // Reached after a caught exception too; a flag left true would turn every later sign-out away.
    running_ = false;
    // true says that this call did the work, not that the session ended: a sign-out stopped by a
    // failed clearing returns it as well.
    co_return true;
}

QCoro::Task<void> SessionManager::settleWrites(std::chrono::milliseconds bound) {
    const auto &settle = SessionHooks::instance().settleWrites;
    if (!settle)
        co_return;
    std::exception_ptr failure;
    try {
        // Called for a zero bound too, because the hook also starts following the writes that
        // forgetUser later reports on.
        co_await settle(bound);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(prefix + QStringLiteral("Error waiting for the writes still running: ") + errorText(failure));
}

void SessionManager::keepWrites() {
    const auto &keep = SessionHooks::instance().keepWrites;
    if (!keep)
        return;
    try {
        keep();
    } catch (...) {
        printLine(prefix + QStringLiteral("Error keeping the writes: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> SessionManager::notifyServer() {
    std::exception_ptr failure;
    try {
        // A 401 here reaches the forced sign-out, which finds this one running and does nothing.
        QCoro::Task<HttpResponse> request = sl().get<ApiService>().logout();
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only logged, so an agent can still leave when the server cannot be reached.
    if (failure)
        printLine(prefix + QStringLiteral("Server logout failed: ") + errorText(failure));
}

QCoro::Task<void> SessionManager::stopSip(bool wait) {
    const auto &stop = SessionHooks::instance().stopSip;
    if (!stop)
        co_return;
    // Without the wait, control returns while the stop may still be running, and the line "Desktop
    // SIP stopped" is not printed.
    if (!wait) {
        runDetached(stop());
        co_return;
    }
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

QCoro::Task<bool> SessionManager::clearStoredSession(const SignOutPlan &plan) {
    // The header goes whatever happens to the store: no request after a sign-out carries the token.
    HttpClientFactory::clearAuthorizationHeader();
    std::exception_ptr failure;
    try {
        SharedPref &preferences = SharedPref::preferences();
        // Read before the clearing, which empties the store. An empty optional marks a key that
        // had no value: if "LOCALE" was never set, its entry stays empty and the key is not
        // written back, so it remains absent rather than becoming an empty text.
        std::vector<std::optional<QString>> texts;
        for (const QString &key : plan.keptTexts)
            texts.push_back(preferences.getString(key));
        std::vector<bool> flags;
        // flagOrOff gives false for a missing flag or one of another type, so a kept flag is
        // stored explicitly afterwards even if it was unset before.
        for (const QString &key : plan.keptFlags)
            flags.push_back(preferences.flagOrOff(key));
        // This removes the secrets from the credential store as well. "savedUsers" is one of them,
        // so the loop below has to write it back there.
        co_await preferences.clearPreferences();
        ErrorLogService::setHideCallerNumbers(true); // no tenant, no "showCid"
        for (qsizetype i = 0; i < plan.keptTexts.size(); ++i) {
            // texts runs parallel to keptTexts, so index i names the same preference in both.
            if (texts[i])
                co_await preferences.setString(plan.keptTexts[i], *texts[i]);
        }
        for (qsizetype i = 0; i < plan.keptFlags.size(); ++i)
            co_await preferences.setBool(plan.keptFlags[i], flags[i]);
        // Removed, not 0: a stored 0 is a real choice of the list's first status.
        QCoro::Task<void> statusReset = preferences.removePreference(QStringLiteral("currentStatus"));
        co_await std::move(statusReset);
        printLine(prefix + QStringLiteral("Preferences cleared (preserved: ") +
                  plan.keptTexts.join(QStringLiteral(", ")) + QStringLiteral(")"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(prefix + QStringLiteral("Error clearing Preferences: ") + errorText(failure));
    // An exception while the kept values are written back counts as a failure too, not just one
    // from the clearing itself.
    co_return !failure;
}

void SessionManager::forgetUser() {
    const auto &forget = SessionHooks::instance().forgetUser;
    if (!forget)
        return;
    // Caught here so that a failing hook does not keep signOut from opening the route.
    try {
        forget();
    } catch (...) {
        printLine(prefix + QStringLiteral("Error forgetting the user: ") + errorText(std::current_exception()));
    }
}

void SessionManager::openRoute(const QString &route) {
    const auto &replaceAll = SessionHooks::instance().replaceAllRoutes;
    try {
        // A missing hook and a navigator that is not ready end alike, with a log line; signOut
        // still reports completion.
        if (!replaceAll || !replaceAll(route)) {
            printLine(prefix + QStringLiteral("Navigator not available"));
            return;
        }
        // Printed for whichever route was opened, including the forced plan's "/".
        printLine(prefix + QStringLiteral("Navigated to login screen"));
    } catch (const std::exception &error) {
        printLine(prefix + QStringLiteral("Error navigating to login: ") + QString::fromUtf8(error.what()));
    }
}
