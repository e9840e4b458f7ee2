#include "core/app/app_wiring.h"

#include "core/app/startup_hooks.h"
#include "core/di/injection_container.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"

namespace {

bool replaceAllRoutes(const QString &name) {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        return false;
    navigator->pushAndRemoveUntil(AppRouter::generateRoute(RouteSettings{name, std::nullopt}),
                                  [](const Route &) { return false; });
    return true;
}

} // namespace

void installApplicationHooks(StartupHooks &startup, SessionHooks &session) {
    startup.openPreferences = [] { return SharedPref::init(); };
    startup.forcePhoneOnlyMode = [] { return SharedPref::preferences().getBool(QStringLiteral("force_phone_only_mode")); };
    startup.setupInjector = [] { return setupInjector(); };

    session.resetApiService = [] { resetApiService(); };
    session.replaceAllRoutes = replaceAllRoutes;
}
