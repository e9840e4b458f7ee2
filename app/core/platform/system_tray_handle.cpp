#include "core/platform/system_tray_handle.h"

namespace {
SystemTrayHandle *installed = nullptr;
}

SystemTrayHandle *SystemTrayHandle::current() { return installed; }

void SystemTrayHandle::setCurrent(SystemTrayHandle *tray) { installed = tray; }
