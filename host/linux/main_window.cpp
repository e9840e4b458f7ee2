#include "host/linux/main_window.h"

#include "engine/view_controller.h"

#include <QVBoxLayout>

namespace kivora::host {

MainWindow::MainWindow(std::unique_ptr<engine::ViewController> controller) : controller_(std::move(controller)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    setGeometry(QRect(kOrigin, kSize));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller_->view());

    controller_->setNextFrameCallback([this] { show(); });
    controller_->forceRedraw();
}

MainWindow::~MainWindow() = default;

} // namespace kivora::host
