/*
 * Holds the one process-wide registry, built on first use.
 */
#include "core/di/service_locator.h"

ServiceLocator &sl() {
    static ServiceLocator locator;
    return locator;
}
