#pragma once

#include "core/utils/value_notifier.h"

#include <QCoroTask>
#include <QString>

// Which arrangement the one main window shows.
enum class AppMode { phoneOnly, phoneAndDashboard, dashboardOnly, noPermission };

// "AppMode.phoneOnly" and so on.
QString toString(AppMode mode);

// The one process-wide app mode, starting as phoneAndDashboard.
ValueNotifier<AppMode> &appModeNotifier();
AppMode currentAppMode();

// Sets the mode (listeners re-apply the window layout) and applies the new mode's layout once more
// itself. Setting the current mode does nothing.
QCoro::Task<void> setCurrentAppMode(AppMode mode);
