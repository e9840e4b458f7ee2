#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_project.h"
#include "engine/plugin_registrar.h"

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QApplication;

namespace kivora::engine {

// Runs the application library of a project: creates the Qt application once per process,
// loads the library, calls its entry point and holds the root view it returns.
class ViewController {
public:
    // Creates the process's Qt application on first use; later calls return the same one.
    // argc must outlive the application.
    static QApplication *ensureApplication(int &argc, char **argv);

    ViewController(int width, int height, const EngineProject &project);
    ~ViewController();
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    // False when the library or its entry point could not be loaded or returned no view.
    bool isValid() const { return view_ != nullptr; }
    QString errorString() const { return error_; }

    QWidget *view() const { return view_; }
    BinaryMessenger *messenger() const { return messenger_.get(); }
    PluginRegistrar *registrarForPlugin(const std::string &name) { return registry_->registrarForPlugin(name); }

    // The callback runs once, after the view next paints.
    void setNextFrameCallback(std::function<void()> callback);
    // Paints the view now, even while its window is hidden.
    void forceRedraw();

private:
    class FrameWatcher;

    std::unique_ptr<EventLoopMessenger> messenger_;
    std::unique_ptr<PluginRegistry> registry_;
    QLibrary library_;
    QPointer<QWidget> view_;
    FrameWatcher *frameWatcher_ = nullptr;
    QString error_;
};

} // namespace kivora::engine
