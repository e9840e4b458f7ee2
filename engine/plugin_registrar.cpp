/*
 * Hands out one registrar per plug-in name, creating it on the first request.
 */
#include "engine/plugin_registrar.h"

namespace kivora::engine {

PluginRegistry::~PluginRegistry() {
    // The standard leaves a vector's element destruction order open, so popping from the back
    // enforces newest first.
    while (!registrars_.empty())
        registrars_.pop_back();
}

PluginRegistrar *PluginRegistry::registrarForPlugin(const std::string &name) {
    for (const auto &registrar : registrars_) {
        if (registrar->name() == name)
            return registrar.get();
    }
    // Held by unique_ptr, so pointers returned earlier stay valid when the vector grows.
    registrars_.push_back(std::make_unique<PluginRegistrar>(name, messenger_));
    return registrars_.back().get();
}

std::vector<std::string> PluginRegistry::pluginNames() const {
    std::vector<std::string> names;
    for (const auto &registrar : registrars_)
        names.push_back(registrar->name());
    return names;
}

} // namespace kivora::engine
