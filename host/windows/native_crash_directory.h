#pragma once

#include <cstddef>

namespace kivora::host {

// The crash folder shared with the application, created when missing: the application's
// support folder in roaming application data, else local application data, else the
// temporary folder. False only when none of them can be had.
bool GetNativeCrashDirectory(wchar_t *buffer, size_t size);

} // namespace kivora::host
