#include "Features/layout/logic/bottom_navigation_cubit.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/layout/data/permission_repo.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/sip_registration_starter.h"

#include <QPointer>

#include <utility>

namespace {

QString permissionListText(const QStringList &names) {
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

BottomNavigationCubit::Options BottomNavigationCubit::productionOptions() {
    Options options;
    options.startSipRegistration = [] { runDetached(pollSipRegistration()); };
    options.setAppMode = [](AppMode mode) { runDetached(setCurrentAppMode(mode)); };
    if (sl().isRegistered<DialPanelController>())
        options.calls = &sl().get<DialPanelController>();
    return options;
}

BottomNavigationCubit::BottomNavigationCubit(QObject *parent) : BottomNavigationCubit(productionOptions(), parent) {}

BottomNavigationCubit::BottomNavigationCubit(Options options, QObject *parent)
    : Cubit(BottomNavigationBarState{}, parent), options_(std::move(options)) {
    if (options_.calls)
        QObject::connect(options_.calls, &CubitBase::stateChanged, this, &BottomNavigationCubit::applyHeldAppMode);
    runDetached(fetchUserPermissions());
    startPeriodicPermissionUpdates();
}

void BottomNavigationCubit::startPeriodicPermissionUpdates() {
    permissionTimer_.stop();
    permissionTimer_.setInterval(options_.interval);
    QObject::connect(&permissionTimer_, &QTimer::timeout, this, &BottomNavigationCubit::onTick, Qt::UniqueConnection);
    permissionTimer_.start();
}

void BottomNavigationCubit::onTick() {
    if (isFetching())
        return; // the waiting fetch answers first; another would only pile up behind it
    runDetached(fetchUserPermissions());
}

void BottomNavigationCubit::onClose() { permissionTimer_.stop(); }

void BottomNavigationCubit::emitStatus(PermissionStatus status) {
    BottomNavigationBarState next = state();
    next.permissionStatus = status;
    emit(std::move(next));
}

QCoro::Task<void> BottomNavigationCubit::fetchUserPermissions() {
    if (isClosed())
        co_return;
    // Waiting shows only before the first answer. After one, success or failure, a poll changes
    // nothing on screen until its own answer, so a server that is down or slow never takes the
    // workspace away from the agent.
    if (state().permissionStatus == PermissionStatus::initial)
        emitStatus(PermissionStatus::loading);

    SharedPref &preferences = SharedPref::preferences();
    const std::optional<QString> token =
        preferences.isOpen() ? preferences.getString(QStringLiteral("accessToken")) : std::nullopt;
    const std::optional<QString> tenant =
        preferences.isOpen() ? preferences.getString(QStringLiteral("myDomain")) : std::nullopt;
    // A tenant that is no host name would send the token to the default host instead.
    if (!token || token->isEmpty() || !tenant || !isValidTenantName(*tenant)) {
        ++latestFetch_; // an answer still waiting is older than this outcome
        if (state().permissionStatus != PermissionStatus::error)
            emitStatus(PermissionStatus::error);
        co_return;
    }

    const quint64 fetch = ++latestFetch_;
    ++inFlight_;
    ApiService api(HttpClientFactory::getClient()); // made first: the header goes onto the shared client
    HttpClientFactory::setAuthorizationHeader(*token);
    PermissionRepoImp repo(api);
    QPointer<BottomNavigationCubit> self(this);
    QCoro::Task<ApiResult<PermissionResponse>> request = repo.getPermissions();
    const ApiResult<PermissionResponse> result = co_await std::move(request);
    if (!self)
        co_return;
    --inFlight_;
    if (isClosed() || fetch != latestFetch_)
        co_return;
    // An answer for a session that ended meanwhile (a sign-out) must not bring its rights back.
    if (!preferences.isOpen() || preferences.getString(QStringLiteral("accessToken")) != token)
        co_return;

    if (result.value()) {
        applyPermissions(*result.value());
        co_return;
    }
    if (state().permissionStatus == PermissionStatus::loaded || state().permissionStatus == PermissionStatus::error) {
        // The repository reports every failure as the one unexpected error, the periodic kind. The
        // last outcome stays in force: a failure repeated is no news to the views.
        printLine(QStringLiteral("Periodic permission refresh error: ") + result.error()->message.value_or(QString()));
        co_return;
    }
    emitStatus(PermissionStatus::error);
}

void BottomNavigationCubit::applyPermissions(const PermissionResponse &response) {
    const QStringList names = response.permissionNames();
    printLine(QStringLiteral("Received %1 permissions: ").arg(names.size()) + permissionListText(names));
    const std::map<AppPermission, bool> flags = WorkspacePermissions::moduleFlags(names);
    for (const QString &name : names) {
        if (name.trimmed().toLower() == QLatin1String("reporting"))
            printLine(QStringLiteral("Found reporting permission: ") + name);
    }
    printLine(QStringLiteral("Available high-level permissions after parsing:"));
    for (const auto &[module, granted] : flags)
        printLine(QStringLiteral(" - ") + toString(module) + QStringLiteral(": ") +
                  (granted ? QStringLiteral("true") : QStringLiteral("false")));

    BottomNavigationBarState next = state();
    next.permissionStatus = PermissionStatus::loaded;
    next.permissionResponse = response;
    next.userPermissions = names;
    next.availablePermissions = flags;
    emit(std::move(next));
    currentUserPermissions().setValue(names);

    if (WorkspacePermissions::grantsPhone(names) && options_.startSipRegistration)
        options_.startSipRegistration();
    const SharedPref &preferences = SharedPref::preferences();
    const bool forced = preferences.isOpen() && preferences.getBool(QStringLiteral("force_phone_only_mode"));
    const AppMode mode = WorkspacePermissions::decideAppMode(names, forced);
    // A mode whose screen is not the one on show (the restricted screen, the phone-only window, the
    // workspace) waits while a call is live: the new screen would show the call without its controls.
    const AppMode shown = currentAppMode();
    if (mode != shown && !(isWorkspaceMode(mode) && isWorkspaceMode(shown)) && callLive()) {
        heldAppMode_ = mode; // applied when the call ends, unless a later answer decides otherwise
        return;
    }
    heldAppMode_.reset();
    if (options_.setAppMode)
        options_.setAppMode(mode);
}

bool BottomNavigationCubit::callLive() const { return options_.calls && options_.calls->state().callLive(); }

void BottomNavigationCubit::applyHeldAppMode() {
    if (!heldAppMode_ || isClosed() || callLive())
        return;
    const AppMode mode = *std::exchange(heldAppMode_, std::nullopt);
    if (options_.setAppMode)
        options_.setAppMode(mode);
}
