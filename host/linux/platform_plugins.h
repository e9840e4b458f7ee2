#pragma once

#include <array>
#include <functional>
#include <string>

namespace kivora::engine {
class PluginRegistrar;
}

namespace kivora::host {

// The platform plug-ins' registrar names, in the order they must be registered.
inline constexpr std::array<const char *, 9> kPlatformPluginNames = {
    "NetworkConnectivityPlugin", "FileSelectorPlugin", "WebRtcMediaPlugin", "PermissionHandlerPlugin",
    "ScreenRetrieverPlugin",     "SharePlugin",        "TrayPlugin",        "UrlLauncherPlugin",
    "WindowManagerPlugin",
};

using RegistrarLookup = std::function<engine::PluginRegistrar *(const std::string &name)>;

// Gives each platform plug-in its own registrar, in order. On Linux these facilities live in
// the application library, which uses their C++ interfaces directly; none of them has a
// native side that needs anything from its registrar here.
void registerPlatformPlugins(const RegistrarLookup &registrarFor);

} // namespace kivora::host
