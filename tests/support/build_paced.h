#pragma once

#include <QtGlobal>

// A time the program's own work takes up to, in milliseconds, for this build: a bound on what the agent feels (a
// bar, a ring, a voice heard again) or a set-up's wait. A sanitizer build runs the program three to five times
// slower, so there the time stretches by as much; every other build keeps it as the agent has it.
inline int buildPacedMs(int ms) {
    static const int stretch = qEnvironmentVariableIsEmpty("KIVORA_TEST_SANITIZER") ? 1 : 4;
    return ms * stretch;
}
