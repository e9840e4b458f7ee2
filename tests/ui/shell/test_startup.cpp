#include "core/app/app_mode.h"
#include "core/app/start_marker.h"
#include "core/routing/navigator.h"
#include "core/shell/app_startup.h"
#include "core/shell/window_manager.h"
#include "core/utils/run_detached.h"
#include "services/error_log_service.h"
#include "zambrel_app.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {

// Runs start-up in a top-level view the way the host embeds the application.
struct StartupFixture {
    QWidget window;
    QWidget *hostView = new QWidget(&window);
    QtWindowManager windowManager;
    QStringList order;

    StartupFixture() {
        auto *layout = new QVBoxLayout(hostView);
        layout->setContentsMargins(0, 0, 0, 0);
        (new QVBoxLayout(&window))->addWidget(hostView);
        windowManager.attach(hostView);
        WindowManager::setInstance(&windowManager);
    }
    ~StartupFixture() { WindowManager::setInstance(nullptr); }

    StartupHooks recordingHooks() {
        StartupHooks hooks;
        auto step = [this](QString name) {
            return [this, name]() -> QCoro::Task<void> {
                order << name;
                co_return;
            };
        };
        hooks.openPreferences = step(QStringLiteral("hook:preferences"));
        hooks.initializeTray = step(QStringLiteral("hook:tray"));
        hooks.requestPermissions = step(QStringLiteral("hook:permissions"));
        hooks.startDeviceMonitoring = step(QStringLiteral("hook:devices"));
        hooks.initializeNotifications = step(QStringLiteral("hook:notifications"));
        hooks.setupInjector = step(QStringLiteral("hook:registry"));
        return hooks;
    }
};

bool runToEnd(AppStartup &startup) {
    std::optional<bool> result;
    QObject::connect(&startup, &AppStartup::finished, [&](bool ok) { result = ok; });
    runDetached(startup.run());
    return QTest::qWaitFor([&] { return result.has_value(); }, 10000) && *result;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("com.mordavin"));
        QCoreApplication::setApplicationName(QStringLiteral("kivora"));
    }

    void runsEveryStepInOrderAndShowsTheSplashRoute() {
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QObject::connect(&startup, &AppStartup::stepCompleted, [&](const QString &s) { fixture.order << s; });
        QVERIFY(runToEnd(startup));

        QCOMPARE(fixture.order, (QStringList{"binding",
                                             "frameworkErrorHook",
                                             "platformErrorHook",
                                             "hook:preferences",
                                             "preferences",
                                             "appMode",
                                             "environment",
                                             "log",
                                             "crashImport",
                                             "startLog",
                                             "marker",
                                             "crashManager",
                                             "window",
                                             "hook:tray",
                                             "tray",
                                             "hook:permissions",
                                             "permissions",
                                             "hook:devices",
                                             "deviceMonitoring",
                                             "registrationTimer",
                                             "hook:notifications",
                                             "notifications",
                                             "hook:registry",
                                             "registry",
                                             "rootLaunchLog",
                                             "rootView"}));

        ZambrelApp *root = startup.rootView();
        QVERIFY(root);
        QCOMPARE(root->navigator()->depth(), 1);
        QVERIFY(root->findChild<QWidget *>(QStringLiteral("SplashScreen")));
        QTRY_VERIFY(fixture.window.isVisible());
        QCOMPARE(fixture.window.windowTitle(), QStringLiteral("Kivora"));

        QFile marker(StartMarker::path());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(marker.readAll()).split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("PID: %1").arg(QCoreApplication::applicationPid()));
        QVERIFY(lines[1].startsWith(QLatin1String("Timestamp: ")));
        QCOMPARE(lines[2], QStringLiteral("Kivora instance running"));

        const auto entries = ErrorLogService::instance().recentEntries();
        QStringList messages;
        for (const auto &entry : entries)
            messages << entry.message;
        QVERIFY2(messages.join(u'|').contains(QLatin1String("Application initialization started")),
                 qPrintable(messages.join(u'|')));
        QVERIFY(messages.join(u'|').contains(QLatin1String("Navigation push")));
    }

    void markerIsNeverWrittenThroughALink() {
        QFile::remove(StartMarker::path());
        const QString victim = home_.filePath(QStringLiteral("victim.txt"));
        QVERIFY(QFile::link(victim, StartMarker::path()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, StartMarker::write());
        QVERIFY(!QFile::exists(victim));
        QFile::remove(StartMarker::path());
        StartMarker::write();
        QVERIFY(QFileInfo(StartMarker::path()).isFile());
    }

    void aFailingStepEndsStartUpWithAVisibleError() {
        StartupFixture fixture;
        StartupHooks hooks = fixture.recordingHooks();
        hooks.setupInjector = []() -> QCoro::Task<void> {
            throw std::runtime_error("registry exploded");
            co_return;
        };
        AppStartup startup(fixture.hostView, hooks);
        QVERIFY(!runToEnd(startup));
        QVERIFY(!startup.rootView());
        QVERIFY(!startup.completedSteps().contains(QStringLiteral("registry")));
        // The window exists by now: it must say what happened rather than sit empty.
        auto *failure = fixture.hostView->findChild<QWidget *>(QStringLiteral("StartupFailure"));
        QVERIFY(failure);
        QVERIFY(failure->findChild<QLabel *>()->text().contains(QLatin1String("registry exploded")));
    }

    void hooksThatFailOnTheirOwnDoNotStopStartUp() {
        StartupFixture fixture;
        StartupHooks hooks = fixture.recordingHooks();
        hooks.initializeTray = []() -> QCoro::Task<void> {
            throw std::runtime_error("no tray here");
            co_return;
        };
        AppStartup startup(fixture.hostView, hooks);
        QVERIFY(runToEnd(startup));
        QVERIFY(startup.rootView());
    }

    void closingWithoutATrayEndsTheApplication() {
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QVERIFY(runToEnd(startup));
        QTRY_VERIFY(fixture.window.isVisible());
        fixture.window.close();
        QTRY_VERIFY(!fixture.window.isVisible());
    }

private:
    QTemporaryDir home_;
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
