/*
 * Looks up one registrar per name, in array order, ignoring the results.
 */
#include "host/linux/platform_plugins.h"

namespace kivora::host {

void registerPlatformPlugins(const RegistrarLookup &registrarFor) {
    for (const char *name : kPlatformPluginNames)
        registrarFor(name);
}

} // namespace kivora::host
