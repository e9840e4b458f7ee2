/*
 * Fills the window with the engine's view, registers the plug-ins through the controller's
 * registrars, and stays hidden until the next-frame callback shows it.
 */
#include "host/linux/main_window.h"

#include "engine/view_controller.h"
#include "host/common/audio_channel.h"
#include "host/linux/platform_plugins.h"
#include "host/linux/windows_audio_plugin.h"

#include <QVBoxLayout>

namespace kivora::host {

MainWindow::MainWindow(std::unique_ptr<engine::ViewController> controller) : controller_(std::move(controller)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    setGeometry(QRect(kOrigin, kSize));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller_->view());

    registerPlatformPlugins([this](const std::string &name) { return controller_->registrarForPlugin(name); });
    WindowsAudioPlugin::registerWithRegistrar(controller_->registrarForPlugin(audio_channel::kRegistrarName));

    // Set before the redraw is forced, so that frame finds the callback in place.
    controller_->setNextFrameCallback([this] { show(); });
    controller_->forceRedraw();
}

// Defined here because unique_ptr's deleter needs the complete ViewController, which the header
// only declares.
MainWindow::~MainWindow() = default;

} // namespace kivora::host
