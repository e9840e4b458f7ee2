#pragma once

// Registration functions of the nine platform plug-ins. The real plug-ins are separate
// libraries outside this system; these stand-ins only take their place in the registrar, so
// the host's registration and its order can be built and tested.

namespace kivora::standin {
class PluginRegistrar;
}

namespace kivora::standin_plugins {

void NetworkConnectivityPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void FileSelectorPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void WebRtcPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void PermissionHandlerPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void ScreenRetrieverPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void SharePluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void SystemTrayPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void UrlLauncherPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);
void WindowManagerPluginRegisterWithRegistrar(standin::PluginRegistrar *registrar);

} // namespace kivora::standin_plugins
