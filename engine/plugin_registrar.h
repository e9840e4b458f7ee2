#pragma once

#include "engine/binary_messenger.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivora::engine {

// Anything a registrar keeps alive for the engine's lifetime.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// What one named plug-in gets from the engine: the messenger, and a place to leave itself.
class PluginRegistrar {
public:
    PluginRegistrar(std::string name, BinaryMessenger *messenger) : name_(std::move(name)), messenger_(messenger) {}

    const std::string &name() const { return name_; }
    BinaryMessenger *messenger() const { return messenger_; }
    void addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
    size_t pluginCount() const { return plugins_.size(); }

private:
    std::string name_;
    BinaryMessenger *messenger_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

// Registrars by plug-in name, in the order they were first asked for; destroyed in reverse.
class PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger *messenger) : messenger_(messenger) {}
    ~PluginRegistry();

    PluginRegistrar *registrarForPlugin(const std::string &name);
    std::vector<std::string> pluginNames() const;

private:
    BinaryMessenger *messenger_;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
};

} // namespace kivora::engine
