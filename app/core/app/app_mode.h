#pragma once

#include "core/utils/value_notifier.h"

#include <QCoroTask>
#include <QString>

#include <functional>

// Which arrangement the one main window shows.
enum class AppMode { phoneOnly, phoneAndDashboard, dashboardOnly, noPermission };

// "AppMode.phoneOnly" and so on.
QString toString(AppMode mode);

// Whether the window shows the workspace in this mode (phoneAndDashboard and dashboardOnly share it);
// a change between two such modes keeps the screen on show.
bool isWorkspaceMode(AppMode mode);

// The one process-wide app mode, starting as phoneAndDashboard.
ValueNotifier<AppMode> &appModeNotifier();
AppMode currentAppMode();

// Sets the mode (listeners re-apply the window layout) and applies the new mode's layout once more
// itself. Setting the current mode does nothing.
QCoro::Task<void> setCurrentAppMode(AppMode mode);

// The window's geometry for a screen that starts in an arrangement of its own (the sign-in page, or
// the workspace in the current mode): applies the mode's layout unless the window was last laid out
// for it. The value of the mode does not change. Before the window's first layout (no start-up) it does
// nothing.
QCoro::Task<void> ensureWindowLayout(AppMode mode);
// The layout of `mode` has just been applied to the window; the layout pass reports it.
void noteWindowLayoutApplied(AppMode mode);

// How a mode's layout is applied to the window; the application installs it at start-up, before
// anything sets a mode.
using WindowLayoutApplier = std::function<QCoro::Task<void>(AppMode)>;
void setWindowLayoutApplier(WindowLayoutApplier applier);
