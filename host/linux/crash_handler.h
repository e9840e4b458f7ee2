#pragma once

namespace kivora::host {

// Installs the crash hooks for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL. Run it first
// thing in main, on the main thread: it resolves the crash folders now, because the
// handler itself may only make async-signal-safe calls.
//
// On a fault the handler writes, once per process, a dump (signal, registers, backtrace,
// memory map) and "last_native_crash.txt" into the crash folder (or the temporary one) and
// a second dump under the temporary folder's "kivora_crashes", then lets the signal's
// default action end the process, so the exit status is the signal's.
void installCrashHooks();

} // namespace kivora::host
