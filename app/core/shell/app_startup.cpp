/*
 * Brings the application up one awaited step after another and records each by name as it is
 * passed. run drives initializeApp; an exception that escapes it goes to handleUncaughtError and,
 * once the window is ready, onto a panel in the host view, before finished is emitted. The order
 * matters: the error hooks are installed ahead of the other work, the preferences open before the
 * window set-up reads a setting, and the log is initialized before the first start-up entry is
 * written.
 */
#include "core/shell/app_startup.h"

#include "Features/settings_feature/data/settings_service.h"

#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/app/app_paths.h"
#include "core/app/environment_file.h"
#include "core/app/platform_name.h"
#include "core/app/start_marker.h"
#include "core/networking/base_url.h"
#include "core/shell/window_layout.h"
#include "core/shell/window_manager.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "engine/engine_application.h"
#include "services/crash_manager.h"
#include "services/diagnostics/error_hooks.h"
#include "services/error_log_service.h"
#include "services/windows_native_crash_service.h"
#include "zambrel_app.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Json startupContext() { return Json{{"platform", platformName().toStdString()}, {"mode", "RELEASE"}}; }

Json platformContext() { return Json{{"platform", platformName().toStdString()}}; }
Json rootViewContext() { return Json{{"rootView", "ZambrelApp"}}; }

void installStartupHooks() {
    // Exceptions that escape an event handler or slot are framework errors.
    kivora::engine::EngineApplication::setUncaughtErrorHandler([](std::exception_ptr error) {
        // Rethrowing makes the stored error the current exception again, which is what the report
        // is built from; catch (...) also takes types not derived from std::exception.
        try {
            std::rethrow_exception(error);
        } catch (...) {
            ErrorHooks::reportFrameworkError(
                FrameworkErrorReport::fromCurrentException(QStringLiteral("Qt event dispatch")));
        }
        return true;
    });
    ErrorHooks::setFrameworkErrorHandler([](const FrameworkErrorReport &report) {
        // This handler is no coroutine and cannot await the log write, so the write is detached
        // and the printed line does not depend on its completion.
        runDetached(ErrorLogService::instance().logFrameworkError(report));
        printLine(
            QStringLiteral("══╡ EXCEPTION CAUGHT BY %1 ╞══\n%2").arg(report.library.toUpper(), report.error.text));
    });
    // Critical and fatal Qt messages are framework errors, through the one handler that the crash
    // manager keeps too.
    ErrorHooks::installQtMessageHandler();
}

void installPlatformHook() {
    ErrorHooks::setPlatformErrorHandler([](const CaughtError &error) {
        runDetached(ErrorLogService::instance().logPlatformError(error));
        return true;
    });
}

// Builds the log call outside the coroutines: GCC 12 miscompiles string literals in co_await expressions.
QCoro::Task<void> logStartupAction(const char *action, const Json &context, bool immediate = true) {
    return ErrorLogService::instance().logAction(QString::fromUtf8(action), context, false, false, immediate);
}

// Runs an optional hook; an empty one has nothing to do.
QCoro::Task<void> runHook(const std::function<QCoro::Task<void>()> &hook) {
    if (hook)
        co_await hook();
}

} // namespace

AppStartup::AppStartup(QWidget *hostView, StartupHooks hooks, QObject *parent)
    : QObject(parent), hostView_(hostView), hooks_(std::move(hooks)) {}

void AppStartup::done(const QString &step) {
    // Appended before the signal, so a directly connected slot already finds the step in
    // completedSteps().
    completed_ << step;
    Q_EMIT stepCompleted(step);
}

QCoro::Task<void> AppStartup::run() {
    std::exception_ptr failure;
    try {
        co_await initializeApp();
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is kept here and handled
        // after it.
        failure = std::current_exception();
    }
    if (failure) {
        co_await handleUncaughtError(failure);
        // A failure before the window is ready, such as one while opening the preferences, is
        // logged and reported by finished(false) but shows no panel.
        if (windowReady_)
            showStartupFailure(errorText(failure));
    }
    Q_EMIT finished(!failure);
}

QCoro::Task<void> AppStartup::handleUncaughtError(std::exception_ptr error) {
    try {
        const CaughtError caught = CaughtError::fromException(error);
        printLine(QStringLiteral("🔴 UNCAUGHT ASYNC ERROR: ") + caught.text);
        printLine(QStringLiteral("Stack: ") + caught.stackTrace);
        Json context = Json::object();
        context["zone"] = "main";
        context["errorType"] = caught.type.toStdString();
        ErrorLogService &log = ErrorLogService::instance();
        const QString action = QStringLiteral("catch-all handler uncaught async error");
        co_await log.logAction(action, context, true, true, true, LogSeverity::error);
        const QString crashMessage = QStringLiteral("Uncaught async error in catch-all handler");
        co_await log.logCrash(caught, crashMessage, context);
        // Waiting here puts the pending log writes ahead of the failure panel and the finished
        // signal in run.
        co_await log.waitForPendingWrites();
    } catch (...) {
        // The handler of last resort must not fail in turn.
    }
}

QCoro::Task<void> AppStartup::initializeApp() {
    done(QStringLiteral("binding"));
    installStartupHooks();
    done(QStringLiteral("frameworkErrorHook"));
    installPlatformHook();
    done(QStringLiteral("platformErrorHook"));

    co_await runHook(hooks_.openPreferences);
    done(QStringLiteral("preferences"));

    // Set before setUpWindow reads the mode, so the first window layout already follows it.
    // Without the hook, or when it answers false, the current mode stays.
    if (hooks_.forcePhoneOnlyMode && hooks_.forcePhoneOnlyMode())
        appModeNotifier().setValue(AppMode::phoneOnly);
    done(QStringLiteral("appMode"));

    EnvironmentFile &environment = EnvironmentFile::instance();
    // An environment that is already loaded is kept. Otherwise .env is tried only after
    // assets/.env has failed, and when both fail the printed notice carries the second error.
    // Neither failure stops the start-up.
    if (!environment.isLoaded()) {
        kivora::Result<> loaded = environment.load(AppEnvironment::assetPath(QStringLiteral("assets/.env")));
        if (!loaded)
            loaded = environment.load(AppEnvironment::assetPath(QStringLiteral(".env")));
        if (!loaded)
            printLine(QStringLiteral("environment file load notice: ") + loaded.error());
    }
    ServerConfig::applyEnvironment(environment.values());
    done(QStringLiteral("environment"));

    AppPaths::securePrivateFolders();
    co_await ErrorLogService::initialize();
    done(QStringLiteral("log"));

    co_await WindowsNativeCrashService::importPendingReports();
    done(QStringLiteral("crashImport"));

    const Json initializationContext = startupContext();
    co_await logStartupAction("Application initialization started", initializationContext);
    done(QStringLiteral("startLog"));

    // A std::exception here is printed and the sequence goes on. The tray, permission and device
    // monitoring steps below keep the same rule, so their names in completedSteps() mean that the
    // step was passed, not that it succeeded.
    try {
        StartMarker::write();
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Single instance lock update notice: ") + QString::fromUtf8(e.what()));
    }
    done(QStringLiteral("marker"));

    co_await CrashManager::initialize();
    const Json crashManagerContext = platformContext();
    co_await logStartupAction("CrashManager initialized during startup", crashManagerContext, false);
    done(QStringLiteral("crashManager"));

    // setUpWindow sets windowReady_, so a failure in a later step can be shown to the user and not
    // only logged.
    co_await setUpWindow();
    done(QStringLiteral("window"));

    try {
        co_await runHook(hooks_.initializeTray);
        printLine(QStringLiteral("Tray service initialized successfully in main"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to initialize tray service in main: ") + QString::fromUtf8(e.what()));
    }
    done(QStringLiteral("tray"));

    try {
        co_await runHook(hooks_.requestPermissions);
        printLine(QStringLiteral("Windows permissions requested"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Windows permission request failed (may need to enable in Settings): ") +
                  QString::fromUtf8(e.what()));
    }
    done(QStringLiteral("permissions"));

    try {
        co_await runHook(hooks_.startDeviceMonitoring);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to start audio device monitoring: ") + QString::fromUtf8(e.what()));
    }
    done(QStringLiteral("deviceMonitoring"));

    startRegistrationTimer();
    done(QStringLiteral("registrationTimer"));

    // Not awaited, so the step is recorded while the hook may still be running. runHook holds the
    // hook by reference, so hooks_ must outlive that work.
    runDetached(runHook(hooks_.initializeNotifications));
    done(QStringLiteral("notifications"));

    // No local catch: an exception from this hook ends the sequence, and the root view is not
    // created.
    co_await runHook(hooks_.setupInjector);
    done(QStringLiteral("registry"));

    const Json rootContext = rootViewContext();
    co_await logStartupAction("Root view launch invoked", rootContext);
    done(QStringLiteral("rootLaunchLog"));

    // hostView_ is a QPointer and turns null if the widget is deleted during one of the awaits
    // above, so it is checked again right before use.
    if (!hostView_)
        throw std::runtime_error("the host view is gone");
    // The host view becomes the parent and owner, and root_ only observes. The host view must
    // already have a layout, since the next line uses it unchecked. Without a sipUserAgent hook
    // the view is built with nullptr.
    root_ = new ZambrelApp(hooks_.sipUserAgent ? hooks_.sipUserAgent() : nullptr, hostView_);
    hostView_->layout()->addWidget(root_);
    done(QStringLiteral("rootView"));
}

QCoro::Task<void> AppStartup::setUpWindow() {
    WindowManager &window = WindowManager::instance();
    co_await window.ensureInitialized();
    // The agent's stored choice, so the settings' switch and the window agree from the start.
    co_await window.setAlwaysOnTop(SettingsService::instance().alwaysOnTopEnabled());
    const AppMode mode = currentAppMode();
    co_await window.setMaximizable(mode == AppMode::phoneAndDashboard || mode == AppMode::dashboardOnly);
    co_await window.setFullScreen(false);
    const QString title = QStringLiteral("Kivora");
    co_await window.setTitle(title);
    const QString icon = AppEnvironment::assetPath(QStringLiteral("windows/runner/resources/app_icon.ico"));
    co_await window.setIcon(icon);
    co_await window.waitUntilReadyToShow();
    // Set only after the wait has completed; an exception from an earlier call in this method
    // leaves it false, and run then shows no panel.
    windowReady_ = true;
    runDetached(applyWindowLayout(currentAppMode(), true));
    // The slot reads the mode afresh at each change instead of capturing it, and with this object
    // as context the connection ends when it is destroyed.
    connect(&appModeNotifier(), &ValueNotifierBase::changed, this,
            [] { runDetached(applyWindowLayout(currentAppMode(), false)); });
}

void AppStartup::startRegistrationTimer() {
    // Ticks are detached and do not wait for each other, so the registration hook must cope with
    // being called again while a check that outlasts the interval is still pending.
    timers::periodic(this, registrationInterval, [this] { runDetached(registrationTick()); });
}

QCoro::Task<void> AppStartup::registrationTick() {
    QString failure;
    try {
        co_await runHook(hooks_.checkSipRegistration);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Null means that nothing was thrown. Testing isNull and not isEmpty still prints an exception
    // whose text is empty. Either way the tick ends normally and the timer goes on.
    if (!failure.isNull())
        printLine(QStringLiteral("Error checking SIP registration: ") + failure);
}

void AppStartup::showStartupFailure(const QString &message) {
    // With the host view gone there is nowhere to put the panel; run has already logged the
    // failure by then.
    if (!hostView_)
        return;
    auto *panel = new QWidget(hostView_);
    panel->setObjectName(QStringLiteral("StartupFailure"));
    auto *layout = new QVBoxLayout(panel);
    layout->addStretch();
    auto *text = new QLabel(QStringLiteral("Kivora could not start.\n%1").arg(message), panel);
    text->setTextFormat(Qt::PlainText); // the failure's own words
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("Close Kivora"), panel);
    // The lambda captures nothing and its context is qApp, so the button keeps working even after
    // this AppStartup is destroyed.
    QObject::connect(close, &QPushButton::clicked, qApp, [] {
        // Close prevention is switched off before close() is called, so that it does not hold back
        // this request.
        WindowManager::instance().setPreventClose(false);
        WindowManager::instance().close();
    });
    layout->addWidget(close, 0, Qt::AlignCenter);
    layout->addStretch();
    hostView_->layout()->addWidget(panel);
}
