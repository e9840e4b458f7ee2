/*
 * Walks a constant table of names and functions, and hands each function the registrar that the
 * engine gives out under that name. A new plug-in needs one new row, and its place in the table
 * decides when it is registered.
 */
#include "platform_plugins.h"

#include "standin_engine/standin_engine.h"
#include "standin_plugins/standin_plugins.h"

namespace kivora::host {
namespace {

struct PlatformPlugin {
    // Must be unique in the table: the engine looks registrars up by name, so two equal names
    // would share one registrar.
    const char *registrarName;
    void (*registerWithRegistrar)(standin::PluginRegistrar *);
};

namespace plugins = standin_plugins;

// Every host registers them in this same order.
constexpr PlatformPlugin kPlatformPlugins[] = {
    {"NetworkConnectivityPlugin", plugins::NetworkConnectivityPluginRegisterWithRegistrar},
    {"FileSelectorPlugin", plugins::FileSelectorPluginRegisterWithRegistrar},
    {"WebRtcPlugin", plugins::WebRtcPluginRegisterWithRegistrar},
    {"PermissionHandlerPlugin", plugins::PermissionHandlerPluginRegisterWithRegistrar},
    {"ScreenRetrieverPlugin", plugins::ScreenRetrieverPluginRegisterWithRegistrar},
    {"SharePlugin", plugins::SharePluginRegisterWithRegistrar},
    {"SystemTrayPlugin", plugins::SystemTrayPluginRegisterWithRegistrar},
    {"UrlLauncherPlugin", plugins::UrlLauncherPluginRegisterWithRegistrar},
    {"WindowManagerPlugin", plugins::WindowManagerPluginRegisterWithRegistrar},
};

} // namespace

void RegisterPlatformPlugins(standin::Engine &engine) {
    for (const PlatformPlugin &plugin : kPlatformPlugins)
        plugin.registerWithRegistrar(engine.registrarForPlugin(plugin.registrarName));
}

} // namespace kivora::host
