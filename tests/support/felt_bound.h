#pragma once

#include <QtGlobal>

// A bound on what the agent feels (a bar, a ring, a voice heard again), in milliseconds, for this build. A
// sanitizer build runs the program three to five times slower, so there the bound stretches by as much; every
// other build keeps it as the agent has it.
inline int feltBoundMs(int ms) {
    static const int stretch = qEnvironmentVariableIsEmpty("KIVORA_TEST_SANITIZER") ? 1 : 4;
    return ms * stretch;
}
