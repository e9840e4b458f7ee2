#pragma once

namespace kivora::standin {
class Engine;
}

namespace kivora::host {

// Registers the nine platform plug-ins, each with its own registrar, in their fixed order.
void RegisterPlatformPlugins(standin::Engine &engine);

} // namespace kivora::host
