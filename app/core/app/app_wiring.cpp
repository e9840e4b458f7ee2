/*
 * Connects the start-up and session code to the services that do the work, by filling the two hook
 * structures with callables. The services behind those hooks are reached when a hook is called,
 * not while it is installed. Telephony adds its own hooks to the same structures.
 */
#include "core/app/app_wiring.h"

#include "Features/settings_feature/data/settings_service.h"
#include "core/app/app_startup.h"
#include "core/app/startup_hooks.h"
#include "core/di/injection_container.h"
#include "core/notification/local_notification_service.h"
#include "core/platform/telephony_hooks.h"
#include "core/platform/window_manager.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "services/windows_tray_service.h"

namespace {

// Replaces the whole navigation stack with one named route; false means there is no navigator, so
// nothing was shown.
bool replaceAllRoutes(const QString &name) {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        return false;
    // The predicate accepts no route, so no earlier screen remains to go back to.
    navigator->pushAndRemoveUntil(AppRouter::generateRoute(RouteSettings{name, std::nullopt}),
                                  [](const Route &) { return false; });
    return true;
}

} // namespace

void installApplicationHooks(StartupHooks &startup, SessionHooks &session) {
    startup.openPreferences = [] { return SharedPref::init(); };
    startup.forcePhoneOnlyMode = [] { return SharedPref::preferences().getBool(QStringLiteral("force_phone_only_mode")); };
    startup.initializeTray = [] { return WindowsTrayService::instance().initialize(); };
    startup.initializeNotifications = [] { return LocalNotificationService::initialize(); };
    startup.setupInjector = [] { return setupInjector(); };

    session.resetApiService = [] { resetApiService(); };
    session.replaceAllRoutes = replaceAllRoutes;

    installTelephonyHooks(startup, session);

    // The callback gives its caller nothing to await, so the window call runs detached.
    SettingsService::instance().setAlwaysOnTopApplier(
        [](bool enabled) { runDetached(WindowManager::instance().setAlwaysOnTop(enabled)); });
}
