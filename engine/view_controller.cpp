/*
 * Hosts an application library inside a Qt widget. The constructor makes sure a QApplication
 * exists, loads the library, calls its entry point and lays the returned widget into view_. A step
 * that fails stores its text in error_ and returns early, so view_ stays null. After success an
 * event filter on view_ waits for the next paint, which forceRedraw can cause by rendering off
 * screen.
 */
#include "engine/view_controller.h"

#include "engine/app_entry.h"
#include "engine/engine_application.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace kivora::engine {

class ViewController::FrameWatcher : public QObject {
public:
    using QObject::QObject;
    std::function<void()> callback;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The callback is moved out before it is queued, so a second paint arriving before
        // delivery finds it empty and queues nothing. Because the watcher is the context object,
        // Qt drops the queued call if the watcher is destroyed first.
        if (event->type() == QEvent::Paint && callback) {
            // Run after this paint completes, so the frame is really there.
            QMetaObject::invokeMethod(
                this, [cb = std::exchange(callback, nullptr)] { cb(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

QApplication *ViewController::ensureApplication(int &argc, char **argv) {
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return existing;
    return new EngineApplication(argc, argv);
}

ViewController::ViewController(int width, int height, const EngineProject &project)
    : messenger_(std::make_unique<EventLoopMessenger>()),
      registry_(std::make_unique<PluginRegistry>(messenger_.get())) {
    // Static because QApplication keeps using argc and argv for its whole life, which outlasts
    // this constructor.
    static int fallbackArgc = 1;
    static char fallbackName[] = "kivora";
    static char *fallbackArgv[] = {fallbackName, nullptr};
    ensureApplication(fallbackArgc, fallbackArgv);

    const QString libraryPath = QString::fromStdString(project.applicationLibraryPath().string());
    library_.setFileName(libraryPath);
    // The application's Qt objects may outlive the controller, so the library is never unloaded.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library_.load()) {
        error_ = QStringLiteral("Cannot load the application library %1: %2").arg(libraryPath, library_.errorString());
        return;
    }
    const auto entry = reinterpret_cast<KivoraAppEntryPoint>(library_.resolve(KIVORA_APP_ENTRY_SYMBOL));
    if (!entry) {
        error_ = QStringLiteral("The application library %1 has no entry point %2")
                     .arg(libraryPath, QLatin1String(KIVORA_APP_ENTRY_SYMBOL));
        return;
    }

    std::vector<const char *> arguments;
    for (const auto &argument : project.entryArguments())
        arguments.push_back(argument.c_str());
    const std::string assets = project.assetsPath().string();
    // The context and the assets string are locals, so the library must copy what it needs from
    // them before entry returns.
    const KivoraAppContext context{arguments.data(), static_cast<int>(arguments.size()), assets.c_str(),
                                   messenger_.get()};
    QWidget *root = entry(&context);
    if (!root) {
        error_ = QStringLiteral("The application library returned no view");
        return;
    }

    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("EngineView"));
    view_->resize(width, height);
    auto *layout = new QVBoxLayout(view_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    frameWatcher_ = new FrameWatcher(view_);
    view_->installEventFilter(frameWatcher_);
}

ViewController::~ViewController() {
    // The view goes while messenger_ and registry_ still exist, and takes its children, root and
    // the frame watcher, with it. If Qt has already deleted it, the QPointer is null and the
    // delete does nothing.
    delete view_.data();
    registry_.reset(); // plug-ins go before the messenger they may hold
}

void ViewController::setNextFrameCallback(std::function<void()> callback) {
    if (frameWatcher_)
        frameWatcher_->callback = std::move(callback);
}

void ViewController::forceRedraw() {
    if (!view_)
        return;
    // A pixmap with no width or height cannot be painted on, so a 0 by 600 view is drawn at 1 by
    // 600.
    QPixmap frame(view_->size().expandedTo(QSize(1, 1)));
    view_->render(&frame);
}

} // namespace kivora::engine
