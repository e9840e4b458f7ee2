/*
 * Holds the one process-wide set of hooks, created on first use.
 */
#include "core/services/session_hooks.h"

SessionHooks &SessionHooks::instance() {
    static SessionHooks hooks;
    return hooks;
}
