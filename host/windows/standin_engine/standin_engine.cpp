/*
 * Runs an application library inside a plain child window and carries its messages. ViewController
 * creates the engine and the view, then calls the library's entry point; engine() and view() stay
 * null unless that succeeds. Messages, replies and requested frames are queued through
 * PostMessageW, so nothing moves unless the creating thread pumps its message loop. A rendered
 * frame fires the engine's one-time callback, which the host uses to show its window. Teardown
 * runs from the engine to the windows and last to the library, whose code the earlier steps may
 * still need.
 */
#include "standin_engine.h"

#include "app_entry.h"

#include <cstdio>
#include <iostream>

namespace kivora::standin {
namespace {

constexpr UINT kDeliverMessage = WM_APP + 1;
constexpr UINT kRenderMessage = WM_APP + 2;
constexpr wchar_t kMessengerClass[] = L"KIVORA_STANDIN_MESSENGER";
constexpr wchar_t kViewClass[] = L"KIVORA_STANDIN_VIEW";
constexpr wchar_t kParkingClass[] = L"KIVORA_STANDIN_PARKING";

// Finds the module that contains this function's own address, so window classes belong to this
// library and not to the executable. The reference count is left alone, so there is nothing to
// release.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

void registerClassOnce(const wchar_t *name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSW existing{};
    if (GetClassInfoW(thisModule(), name, &existing))
        return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = name;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    RegisterClassW(&windowClass);
}

std::wstring executableFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Cuts at the last slash of either kind: C:\app\kivora.exe gives C:\app.
    const auto slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

std::string toUtf8(const std::wstring &text) {
    if (text.empty())
        return {};
    // The first call only measures and the second fills. Because the length is passed in, no
    // closing zero is counted: the single character U+00E9 gives size 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

bool isAbsolute(const std::wstring &path) {
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

} // namespace

// ---------------------------------------------------------------- EngineProject

EngineProject::EngineProject(std::wstring dataFolder, std::wstring assetsFolderName, std::wstring icuDataFileName,
                             std::wstring applicationLibraryName)
    : dataFolder_(std::move(dataFolder)), assetsFolderName_(std::move(assetsFolderName)),
      icuDataFileName_(std::move(icuDataFileName)), applicationLibraryName_(std::move(applicationLibraryName)) {}

std::wstring EngineProject::resolve(const std::wstring &name) const {
    // With the executable in C:\app, the data folder "data" and the name "app.so" give
    // C:\app\data\app.so.
    const std::wstring folder = isAbsolute(dataFolder_) ? dataFolder_ : executableFolder() + L"\\" + dataFolder_;
    return folder + L"\\" + name;
}

std::wstring EngineProject::assetsPath() const { return resolve(assetsFolderName_); }
std::wstring EngineProject::icuDataPath() const { return resolve(icuDataFileName_); }
std::wstring EngineProject::applicationLibraryPath() const { return resolve(applicationLibraryName_); }

// ---------------------------------------------------------------- BinaryMessenger

BinaryMessenger::BinaryMessenger() {
    registerClassOnce(kMessengerClass, &BinaryMessenger::windowProcedure, nullptr);
    // A message-only window: it is never shown and serves only to receive wake-ups on the thread
    // that created it.
    window_ = CreateWindowExW(0, kMessengerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

BinaryMessenger::~BinaryMessenger() {
    // Cleared first, so that a message arriving during destruction no longer reaches this object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

LRESULT CALLBACK BinaryMessenger::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kDeliverMessage) {
        if (auto *self = reinterpret_cast<BinaryMessenger *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->deliverPending();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Call this on the creating thread only, as the queue has no lock. Each queued delivery is paired
// with one wake-up message.
void BinaryMessenger::post(std::function<void()> delivery) {
    pending_.push_back(std::move(delivery));
    PostMessageW(window_, kDeliverMessage, 0, 0);
}

void BinaryMessenger::deliverPending() {
    // One delivery per wake-up message, so deliveries interleave fairly with other messages.
    if (pending_.empty())
        return;
    // Taken off the queue before it runs, so a delivery that pumps messages itself moves on to the
    // next entry instead of running this one again.
    auto delivery = std::move(pending_.front());
    pending_.pop_front();
    delivery();
}

void BinaryMessenger::send(const std::string &channel, std::vector<uint8_t> message, BinaryReply reply) {
    post([this, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        // The handler is looked up on delivery, not on sending, so one set in between still gets
        // the message.
        const auto handler = handlers_.find(channel);
        if (handler == handlers_.end()) {
            if (reply)
                post([reply] { reply(nullptr, 0); });
            return;
        }
        BinaryReply answer = [this, reply](const uint8_t *bytes, size_t size) {
            if (!reply)
                return;
            // The handler's bytes need to last only for its call, so the posted reply carries a
            // copy.
            post([reply, copy = std::vector<uint8_t>(bytes, bytes + size)] { reply(copy.data(), copy.size()); });
        };
        // The handler may replace itself; call a copy.
        const BinaryMessageHandler current = handler->second;
        current(message.data(), message.size(), std::move(answer));
    });
}

void BinaryMessenger::setMessageHandler(const std::string &channel, BinaryMessageHandler handler) {
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

// ---------------------------------------------------------------- plug-ins and registrars

Plugin::~Plugin() = default;

PluginRegistrar::PluginRegistrar(std::string name, BinaryMessenger *messenger)
    : name_(std::move(name)), messenger_(messenger) {}

PluginRegistrar::~PluginRegistrar() {
    // Plug-ins go in reverse order of being added; a vector's own destructor promises no order.
    while (!plugins_.empty())
        plugins_.pop_back();
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

// ---------------------------------------------------------------- Engine

Engine::Engine() = default;

Engine::~Engine() {
    while (!registrars_.empty())
        registrars_.pop_back();
}

PluginRegistrar *Engine::registrarForPlugin(const std::string &name) {
    // A repeated name gets the same registrar back. The pointers stay valid while the list grows,
    // because the list holds owning pointers and not the registrars themselves.
    for (const auto &registrar : registrars_)
        if (registrar->name() == name)
            return registrar.get();
    registrars_.push_back(std::make_unique<PluginRegistrar>(name, &messenger_));
    return registrars_.back().get();
}

std::vector<std::string> Engine::registrarNames() const {
    std::vector<std::string> names;
    for (const auto &registrar : registrars_)
        names.push_back(registrar->name());
    return names;
}

void Engine::setNextFrameCallback(std::function<void()> callback) { nextFrameCallback_ = std::move(callback); }

void Engine::notifyFrameRendered() {
    // Emptied before the call, so the callback runs once and may set a new one for the following
    // frame.
    if (auto callback = std::exchange(nextFrameCallback_, nullptr))
        callback();
}

// Consumes nothing, so the host's own message handling always goes on.
std::optional<LRESULT> Engine::processExternalWindowMessage(HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }

void Engine::reloadSystemFonts() {}

// ---------------------------------------------------------------- ViewController

ViewController::ViewController(int width, int height, const EngineProject &project)
    : engine_(std::make_unique<Engine>()) {
    registerClassOnce(kParkingClass, DefWindowProcW, nullptr);
    registerClassOnce(kViewClass, &ViewController::viewProcedure, CreateSolidBrush(RGB(0x5F, 0xB1, 0x41)));
    // A child window needs a parent from the start, so this hidden one is made before the view.
    parking_ =
        CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, thisModule(), nullptr);
    view_ = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height, parking_,
                            nullptr, thisModule(), nullptr);
    if (!view_)
        return;
    // Must precede the start of the application: without this pointer viewProcedure leaves render
    // and paint messages to the default handling.
    SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    started_ = startApplication(project);
}

ViewController::~ViewController() {
    // Plug-ins and the application go before the view they may still hold.
    engine_.reset();
    if (view_) {
        SetWindowLongPtrW(view_, GWLP_USERDATA, 0);
        DestroyWindow(view_);
    }
    if (parking_)
        DestroyWindow(parking_);
    // Handlers the application set are destroyed along with the engine, and their code lives in
    // this library, so it is unloaded last.
    if (application_)
        FreeLibrary(application_);
}

bool ViewController::startApplication(const EngineProject &project) {
    application_ = LoadLibraryW(project.applicationLibraryPath().c_str());
    if (!application_)
        return false;
    const auto entry = reinterpret_cast<KivoraStandinAppEntryPoint>(
        reinterpret_cast<void *>(GetProcAddress(application_, KIVORA_STANDIN_APP_ENTRY_SYMBOL)));
    if (!entry)
        return false;
    // These pointers borrow the project's strings, and the list has no closing null, so
    // argumentCount is its only end. The list, the assets path and the context itself last only
    // for the entry call; the application must copy what it keeps.
    std::vector<const char *> arguments;
    for (const std::string &argument : project.entryArguments())
        arguments.push_back(argument.c_str());
    const std::string assets = toUtf8(project.assetsPath());
    const KivoraStandinAppContext context{arguments.data(),     int(arguments.size()), assets.c_str(),
                                          engine_->messenger(), engine_.get(),         view_};
    return entry(&context) == 0;
}

void ViewController::forceRedraw() {
    // Posted, so the frame comes on a later turn, and it reaches a hidden window, which gets no
    // WM_PAINT.
    if (view_)
        PostMessageW(view_, kRenderMessage, 0, 0);
}

void ViewController::renderFrame() {
    // Renders off-screen like a real engine, so frames happen while the window is hidden too.
    RECT area{};
    GetClientRect(view_, &area);
    HDC screen = GetDC(view_);
    HDC memory = CreateCompatibleDC(screen);
    // At least one pixel each way: an empty 0 by 0 view asks for a 1 by 1 bitmap. It is made from
    // the screen context because a new memory context would give a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right > 0 ? area.right : 1, area.bottom > 0 ? area.bottom : 1);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    FillRect(memory, &area, reinterpret_cast<HBRUSH>(GetClassLongPtrW(view_, GCLP_HBRBACKGROUND)));
    // Also false while any parent is hidden, as in the parking window; the frame then stays
    // off-screen but still counts as rendered.
    if (IsWindowVisible(view_))
        BitBlt(screen, 0, 0, area.right, area.bottom, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(view_, screen);
    if (started_)
        engine_->notifyFrameRendered();
}

LRESULT CALLBACK ViewController::viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto *self = reinterpret_cast<ViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kRenderMessage) {
        self->renderFrame();
        return 0;
    }
    if (self && message == WM_PAINT) {
        PAINTSTRUCT paint;
        // This pair marks the area as painted; without it Windows would keep sending WM_PAINT. The
        // drawing itself happens in renderFrame.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        self->renderFrame();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// ---------------------------------------------------------------- free functions

UINT GetDpiForMonitor(HMONITOR monitor) {
    using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    constexpr int kEffectiveDpi = 0;
    UINT dpi = 96;
    // Looked up at run time, so this library also loads where shcore.dll or the function is
    // absent, and 96 then stands.
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        const auto function = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        if (function && SUCCEEDED(function(monitor, kEffectiveDpi, &x, &y)) && x > 0)
            dpi = x;
        FreeLibrary(shcore);
    }
    return dpi;
}

void RefreshOutputStreams() {
    std::ios::sync_with_stdio(true);
    // A stream that failed while there was no console ignores all output until its error state is
    // cleared.
    std::cout.clear();
    std::cerr.clear();
}

} // namespace kivora::standin
