#pragma once

#include <windows.h>

namespace kivora::host {

// Installs the six crash hooks: first-chance (vectored) handler, last-chance filter, SIGABRT
// and SIGSEGV, and the runtime's invalid-parameter and pure-call handlers. Each leaves the
// process's one set of crash files: a minidump and "last_native_crash.txt" in the crash
// folder, and a second minidump under the temporary folder.
void InstallCrashHooks();

// Writes the process's one set of crash files; later calls (any thread) write nothing.
void WriteNativeCrashReport(const char *reason, EXCEPTION_POINTERS *exception);

} // namespace kivora::host
