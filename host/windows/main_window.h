#pragma once

#include "standin_engine/standin_engine.h"
#include "win32_window.h"

#include <memory>
#include <utility>

namespace kivora::host {

// The host's only window: its client area is the engine's view. Shown once the engine has
// rendered its first frame, so the user never sees an empty window.
class MainWindow : public Win32Window {
public:
    explicit MainWindow(const standin::EngineProject &project);
    ~MainWindow() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    standin::EngineProject project;
    std::unique_ptr<standin::ViewController> viewController;
};

} // namespace kivora::host
