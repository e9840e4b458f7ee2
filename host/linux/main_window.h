#pragma once

#include <QWidget>

#include <memory>

namespace kivora::engine {
class ViewController;
}

namespace kivora::host {

// The host's top-level window: holds the engine's view and appears once its first frame is painted.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Kivora Phone";
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{720, 600};

    explicit MainWindow(std::unique_ptr<engine::ViewController> controller);
    ~MainWindow() override;

    engine::ViewController *controller() const { return controller_.get(); }

private:
    std::unique_ptr<engine::ViewController> controller_;
};

} // namespace kivora::host
