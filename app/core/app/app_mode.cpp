#include "core/app/app_mode.h"

#include "core/app/window_layout.h"

QString toString(AppMode mode) {
    switch (mode) {
    case AppMode::phoneOnly:
        return QStringLiteral("AppMode.phoneOnly");
    case AppMode::phoneAndDashboard:
        return QStringLiteral("AppMode.phoneAndDashboard");
    case AppMode::dashboardOnly:
        return QStringLiteral("AppMode.dashboardOnly");
    case AppMode::noPermission:
        return QStringLiteral("AppMode.noPermission");
    }
    return {};
}

ValueNotifier<AppMode> &appModeNotifier() {
    static ValueNotifier<AppMode> notifier(AppMode::phoneAndDashboard);
    return notifier;
}

AppMode currentAppMode() { return appModeNotifier().value(); }

QCoro::Task<void> setCurrentAppMode(AppMode mode) {
    if (mode == currentAppMode())
        co_return;
    appModeNotifier().setValue(mode);
    co_await applyWindowLayout(mode);
}
