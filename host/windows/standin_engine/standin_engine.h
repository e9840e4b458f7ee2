#pragma once

// A small stand-in for the UI engine's Windows library, so the Windows host can be built and
// tested without the real engine: the same operations the host needs (project, view
// controller with a child view window, registrars by name, a byte messenger, next-frame
// callback), but the view is a plain window and the "application" is any DLL exporting
// kivora_app_main (see app_entry.h).

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef KIVORA_STANDIN_ENGINE_BUILD
#define KIVORA_ENGINE_API __declspec(dllexport)
#else
#define KIVORA_ENGINE_API __declspec(dllimport)
#endif

namespace kivora::standin {

// Where the application lives. Relative folders are taken from the executable's folder.
class KIVORA_ENGINE_API EngineProject {
public:
    EngineProject(std::wstring dataFolder, std::wstring assetsFolderName, std::wstring icuDataFileName,
                  std::wstring applicationLibraryName);

    std::wstring assetsPath() const;
    std::wstring icuDataPath() const;
    std::wstring applicationLibraryPath() const;

    const std::vector<std::string> &entryArguments() const { return entryArguments_; }
    void setEntryArguments(std::vector<std::string> arguments) { entryArguments_ = std::move(arguments); }

private:
    std::wstring resolve(const std::wstring &name) const;

    std::wstring dataFolder_;
    std::wstring assetsFolderName_;
    std::wstring icuDataFileName_;
    std::wstring applicationLibraryName_;
    std::vector<std::string> entryArguments_;
};

using BinaryReply = std::function<void(const uint8_t *reply, size_t size)>;
using BinaryMessageHandler = std::function<void(const uint8_t *message, size_t size, BinaryReply reply)>;

// Carries byte messages by channel name. Every message and every reply is delivered on a
// later turn of the creating thread's message loop, each side holding its own copy of the
// bytes, so neither side re-enters the other.
class KIVORA_ENGINE_API BinaryMessenger {
public:
    BinaryMessenger();
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;

    // The reply, when given, is called once: with the answer, or empty when no handler is set.
    void send(const std::string &channel, std::vector<uint8_t> message, BinaryReply reply = nullptr);
    // An empty handler removes the channel's handler.
    void setMessageHandler(const std::string &channel, BinaryMessageHandler handler);

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void post(std::function<void()> delivery);
    void deliverPending();

    HWND window_ = nullptr;
    std::deque<std::function<void()>> pending_;
    std::map<std::string, BinaryMessageHandler> handlers_;
};

// Anything a registrar keeps alive for the engine's lifetime.
class KIVORA_ENGINE_API Plugin {
public:
    virtual ~Plugin();
};

// What one named plug-in gets from the engine: the messenger and a place to leave itself.
class KIVORA_ENGINE_API PluginRegistrar {
public:
    PluginRegistrar(std::string name, BinaryMessenger *messenger);
    ~PluginRegistrar();

    const std::string &name() const { return name_; }
    BinaryMessenger *messenger() const { return messenger_; }
    void addPlugin(std::unique_ptr<Plugin> plugin);

private:
    std::string name_;
    BinaryMessenger *messenger_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

// The running engine: registrars, messenger and frame notifications.
class KIVORA_ENGINE_API Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The registrar for a plug-in name, made on first request; registrars are kept in that order.
    PluginRegistrar *registrarForPlugin(const std::string &name);
    std::vector<std::string> registrarNames() const;
    BinaryMessenger *messenger() { return &messenger_; }

    // Runs once, after the view next renders a frame.
    void setNextFrameCallback(std::function<void()> callback);
    void notifyFrameRendered();

    // Offered every top-level window message first; an answer means the engine consumed it.
    std::optional<LRESULT> processExternalWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void reloadSystemFonts();

private:
    BinaryMessenger messenger_;
    // Destroyed before the messenger, in reverse order of creation.
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
    std::function<void()> nextFrameCallback_;
};

// Starts the engine for a project: a child view window of the given physical size, and the
// application library's entry point called with the project's entry arguments.
class KIVORA_ENGINE_API ViewController {
public:
    ViewController(int width, int height, const EngineProject &project);
    ~ViewController();
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    // Null when the engine could not start (no application library, no entry point, or the
    // application refused to start).
    Engine *engine() { return started_ ? engine_.get() : nullptr; }
    // The view's native window; null when the engine could not start.
    HWND view() const { return started_ ? view_ : nullptr; }
    // Renders a frame soon, even while the view's window is hidden.
    void forceRedraw();

private:
    static LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    bool startApplication(const EngineProject &project);
    void renderFrame();

    std::unique_ptr<Engine> engine_;
    HWND parking_ = nullptr; // holds the child view until the host adopts it
    HWND view_ = nullptr;
    HMODULE application_ = nullptr;
    bool started_ = false;
};

// The DPI of a monitor (96 when it cannot be had).
KIVORA_ENGINE_API UINT GetDpiForMonitor(HMONITOR monitor);

// Re-binds the engine's own output to the process's standard streams, after a console was opened.
KIVORA_ENGINE_API void RefreshOutputStreams();

} // namespace kivora::standin
