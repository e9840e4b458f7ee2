/*
 * Holds the one process-wide set of start-up hooks.
 */
#include "core/app/startup_hooks.h"

StartupHooks &StartupHooks::installed() {
    static StartupHooks hooks;
    return hooks;
}
