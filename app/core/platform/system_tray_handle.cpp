/*
 * Keeps one process-wide tray pointer without owning it, null until setCurrent stores one.
 */
#include "core/platform/system_tray_handle.h"

namespace {
SystemTrayHandle *currentTray = nullptr;
}

SystemTrayHandle *SystemTrayHandle::current() { return currentTray; }

void SystemTrayHandle::setCurrent(SystemTrayHandle *tray) { currentTray = tray; }
