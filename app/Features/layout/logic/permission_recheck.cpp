/*
 * Asks the server for the permission list, on a timer or on request, and switches the app mode
 * when the list grants enough. The timer and manual callers share checkPermissions, where busy_
 * keeps requests from overlapping and checking_ drives only the button's display. The mode is read
 * and set through the options' callbacks.
 */
#include "Features/layout/logic/permission_recheck.h"

#include "Features/layout/data/permission_repo.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/run_detached.h"

#include <QPointer>

PermissionRecheck::Options PermissionRecheck::productionOptions() {
    Options options;
    options.currentMode = [] { return currentAppMode(); };
    options.setAppMode = [](AppMode mode) { runDetached(setCurrentAppMode(mode)); };
    return options;
}

PermissionRecheck::PermissionRecheck(QObject *parent) : PermissionRecheck(productionOptions(), parent) {}

PermissionRecheck::PermissionRecheck(Options options, QObject *parent) : QObject(parent), options_(std::move(options)) {
    pollTimer_.setInterval(options_.interval);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { runDetached(checkPermissions(false)); });
}

void PermissionRecheck::start() { pollTimer_.start(); }
void PermissionRecheck::stop() { pollTimer_.stop(); }

void PermissionRecheck::setChecking(bool checking) {
    if (checking_ == checking)
        return;
    // Stored before the signal, so a receiver calling isChecking already gets the new value.
    checking_ = checking;
    Q_EMIT checkingChanged(checking);
}

QCoro::Task<void> PermissionRecheck::checkPermissions(bool manual) {
    // Must come before the busy_ test, or a press during a timer check would show nothing. The
    // running check clears the flag when it ends.
    if (manual)
        setChecking(true);
    if (busy_)
        co_return; // a press while a check waits shows busy until that check ends
    busy_ = true;

    SharedPref &preferences = SharedPref::preferences();
    const std::optional<QString> token =
        preferences.isOpen() ? preferences.getString(QStringLiteral("accessToken")) : std::nullopt;
    const std::optional<QString> tenant =
        preferences.isOpen() ? preferences.getString(QStringLiteral("myDomain")) : std::nullopt;
    if (token && !token->isEmpty() && tenant && isValidTenantName(*tenant)) {
        ApiService api(HttpClientFactory::getClient()); // made first: the header goes onto the shared client
        HttpClientFactory::setAuthorizationHeader(*token);
        PermissionRepoImp repo(api);
        // The object can be destroyed while the request waits, so no member may be touched after
        // the co_await until this pointer is tested.
        QPointer<PermissionRecheck> self(this);
        QCoro::Task<ApiResult<PermissionResponse>> request = repo.getPermissions();
        const ApiResult<PermissionResponse> result = co_await std::move(request);
        if (!self)
            co_return;
        // The mode is read after the wait because it may have changed meanwhile; a phone-only mode
        // already set is left alone.
        if (result.value() && options_.currentMode() != AppMode::phoneOnly) {
            const QStringList names = result.value()->permissionNames();
            // The workspace's own poll settles the final mode (dashboard only, forced phone only).
            if (WorkspacePermissions::passesDashboardTest(names))
                options_.setAppMode(AppMode::phoneAndDashboard);
            else if (WorkspacePermissions::grantsPhone(names))
                options_.setAppMode(AppMode::phoneOnly);
        }
    }
    // Also reached without a usable token or tenant and after a failed request, so the next tick
    // can try again.
    busy_ = false;
    setChecking(false);
}
