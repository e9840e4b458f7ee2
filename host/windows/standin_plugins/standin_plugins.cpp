/*
 * Hands empty plugins to the engine's registrar. Each public function passes its registrar to one
 * shared helper, which creates a new plugin object and gives the registrar ownership of it.
 */
#include "standin_plugins.h"

#include "standin_engine/standin_engine.h"

#include <memory>

namespace kivora::standin_plugins {
namespace {

class StandInPlugin : public standin::Plugin {};

// A null registrar is skipped and nothing is added. There is no check for duplicates, so calling a
// registration function twice adds two separate objects.
void registerStandIn(standin::PluginRegistrar *registrar) {
    if (registrar)
        registrar->addPlugin(std::make_unique<StandInPlugin>());
}

} // namespace

void NetworkConnectivityPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void FileSelectorPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void WebRtcPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void PermissionHandlerPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void ScreenRetrieverPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void SharePluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void SystemTrayPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void UrlLauncherPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }
void WindowManagerPluginRegisterWithRegistrar(standin::PluginRegistrar *r) { registerStandIn(r); }

} // namespace kivora::standin_plugins
