#include "main_window.h"

#include "platform_plugins.h"
#include "windows_audio_plugin.h"

namespace kivora::host {

MainWindow::MainWindow(const standin::EngineProject &project) : project(project) {}

MainWindow::~MainWindow() { viewController.reset(); }

bool MainWindow::OnCreate() {
    if (!Win32Window::OnCreate())
        return false;

    const RECT frame = GetClientArea();
    viewController =
        std::make_unique<standin::ViewController>(frame.right - frame.left, frame.bottom - frame.top, project);
    standin::Engine *engine = viewController->engine();
    if (!engine || !viewController->view())
        return false;

    RegisterPlatformPlugins(*engine);
    WindowsAudioPlugin::RegisterWithRegistrar(engine->registrarForPlugin("WindowsAudioPlugin"));
    SetContent(viewController->view());

    engine->setNextFrameCallback([this] { Show(); });
    // A frame must be pending, or a first frame rendered before the callback was set would
    // leave the window hidden for good.
    viewController->forceRedraw();
    return true;
}

void MainWindow::OnDestroy() {
    // Shuts the engine and its plug-ins down.
    if (viewController)
        std::exchange(viewController, nullptr).reset();
}

LRESULT MainWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    standin::Engine *engine = viewController ? viewController->engine() : nullptr;
    if (engine) {
        if (const auto result = engine->processExternalWindowMessage(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && engine)
        engine->reloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace kivora::host
