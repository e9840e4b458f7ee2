/*
 * Holds the process-wide app mode and decides when its window layout has to be applied. A mode
 * change goes through setCurrentAppMode, which updates the notifier and then awaits the installed
 * applier; ensureWindowLayout runs the same applier without touching the mode. The record kept by
 * noteWindowLayoutApplied lets it skip a layout that is already in place.
 */
#include "core/app/app_mode.h"

#include <optional>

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

bool isWorkspaceMode(AppMode mode) { return mode == AppMode::phoneAndDashboard || mode == AppMode::dashboardOnly; }

namespace {

WindowLayoutApplier &windowLayoutApplier() {
    static WindowLayoutApplier applier;
    return applier;
}

// The mode whose layout the window has now; none before its first layout.
std::optional<AppMode> &windowLayoutShown() {
    static std::optional<AppMode> shown;
    return shown;
}

} // namespace

void noteWindowLayoutApplied(AppMode mode) { windowLayoutShown() = mode; }

QCoro::Task<void> ensureWindowLayout(AppMode mode) {
    const std::optional<AppMode> shown = windowLayoutShown();
    // With no layout reported yet there is nothing to correct; afterwards a request for the mode
    // already shown ends here.
    if (!shown || *shown == mode)
        co_return;
    if (const WindowLayoutApplier &apply = windowLayoutApplier())
        co_await apply(mode);
}

void setWindowLayoutApplier(WindowLayoutApplier applier) { windowLayoutApplier() = std::move(applier); }

ValueNotifier<AppMode> &appModeNotifier() {
    static ValueNotifier<AppMode> notifier(AppMode::phoneAndDashboard);
    return notifier;
}

AppMode currentAppMode() { return appModeNotifier().value(); }

QCoro::Task<void> setCurrentAppMode(AppMode mode) {
    if (mode == currentAppMode())
        co_return;
    // The value changes first, so whatever the applier runs already reads the new mode from
    // currentAppMode().
    appModeNotifier().setValue(mode);
    if (const WindowLayoutApplier &apply = windowLayoutApplier())
        co_await apply(mode);
}
