#include "zambrel_app.h"

#include "core/app/error_boundary.h"
#include "core/platform/system_tray_handle.h"
#include "core/platform/window_manager.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/routing/navigator.h"
#include "core/utils/print_line.h"
#include "services/error_log_service.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

QString lifecycleName(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive: return QStringLiteral("resumed");
    case Qt::ApplicationInactive: return QStringLiteral("inactive");
    case Qt::ApplicationHidden: return QStringLiteral("hidden");
    case Qt::ApplicationSuspended: return QStringLiteral("paused");
    }
    return QStringLiteral("detached");
}

} // namespace

ZambrelApp::ZambrelApp(QWidget *parent) : QWidget(parent), navigator_(new Navigator(this)) {
    setObjectName(QStringLiteral("ZambrelApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator_);

    navigator_->setPageGuard([](const Route &route) { return new GuardedPage([&route] { return route.buildPage(); }); });
    navigator_->addObserver(&observer_);
    NavigationService::instance().attach(navigator_);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ZambrelApp::onApplicationStateChanged);
    ErrorLogService::instance().logAction(QStringLiteral("ZambrelApp state initialised"), Json{{"platform", "windows"}});

    WindowManager &window = WindowManager::instance();
    // Queued: the window is still inside its own close() when the request arrives, and a real
    // close from there would be refused.
    connect(&window, &WindowManager::closeRequested, this, [this] { onCloseRequested(); }, Qt::QueuedConnection);
    window.setPreventClose(true);

    // The first route is always the splash screen, whatever else was asked for.
    navigator_->push(AppRouter::generateRoute({QStringLiteral("/"), std::nullopt}));
}

ZambrelApp::~ZambrelApp() {
    WindowManager::instance().setPreventClose(false);
    if (NavigationService::instance().navigator() == navigator_)
        NavigationService::instance().attach(nullptr);
}

void ZambrelApp::onApplicationStateChanged(Qt::ApplicationState state) {
    ErrorLogService::instance().logAction(QStringLiteral("App lifecycle changed"),
                                          Json{{"state", lifecycleName(state).toStdString()}}, true, true);
}

QCoro::Task<void> ZambrelApp::onCloseRequested() {
    printLine(QStringLiteral("Window close intercepted - minimizing to tray"));
    const QString action = QStringLiteral("Window close intercepted, minimizing to tray");
    Json context = Json::object();
    context["platform"] = "windows";
    co_await ErrorLogService::instance().logAction(action, context, true, true, true);
    if (SystemTrayHandle *tray = SystemTrayHandle::current()) {
        co_await tray->minimizeToTray();
        co_return;
    }
    // Without a tray icon there is nowhere to hide to and nothing to bring the window back:
    // closing must end the application.
    printLine(QStringLiteral("No tray icon - closing the application"));
    WindowManager::instance().setPreventClose(false);
    WindowManager::instance().close();
}
