/*
 * Runs application start-up from first step to root view inside a real top-level window, and
 * checks the start marker on its own as well. A start-up test builds a fixture, hands its host
 * view and a set of hooks to AppStartup, spins the event loop until the finished signal and then
 * inspects the root view, the window or the log. Control enters start-up through the hooks and
 * comes back through its signals. The window manager instance, the log, the preferences and the
 * marker path are shared by the whole process, so the fixture has to outlive the start-up it
 * serves.
 */
#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/app/start_marker.h"
#include "core/platform/sip_service_factory.h"
#include "core/routing/navigation_service.h"
#include "core/routing/navigator.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_startup.h"
#include "core/shell/error_boundary.h"
#include "core/shell/window_manager.h"
#include "core/utils/run_detached.h"
#include "core/widgets/screen_scale.h"
#include "services/error_log_service.h"
#include "support/fake_clock.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "libs/sip/ua/user_agent.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {

// Runs start-up in a top-level view the way the host embeds the application.
struct StartupFixture {
    // Declared first because hostView takes it as parent, and so destroyed last, after
    // windowManager. It owns hostView through that parent link, which is why nothing deletes the
    // view.
    QWidget window;
    QWidget *hostView = new QWidget(&window);
    QtWindowManager windowManager;
    // Filled by the recording hooks; a test that wants the step names in the same list connects
    // stepCompleted to it as well.
    QStringList order;

    StartupFixture() {
        auto *layout = new QVBoxLayout(hostView);
        // Without margins the content fills the host view edge to edge. The window's own layout
        // keeps its default margins around the view.
        layout->setContentsMargins(0, 0, 0, 0);
        (new QVBoxLayout(&window))->addWidget(hostView);
        windowManager.attach(hostView);
        WindowManager::setInstance(&windowManager);
    }
    // The body runs before the members are destroyed, so the process-wide pointer is cleared while
    // windowManager still exists.
    ~StartupFixture() { WindowManager::setInstance(nullptr); }

    // The hooks capture this fixture by pointer and append to order when called. They do no real
    // work: the preferences hook, for instance, opens no store, so a test that needs one opens it
    // beforehand. checkSipRegistration and sipUserAgent stay unset here for tests to fill in.
    StartupHooks recordingHooks() {
        StartupHooks hooks;
        // Builds one hook per name. The name is copied into the inner lambda, because the
        // parameter is gone once step returns. The body has no co_await, so the coroutine does not
        // pause between noting the name and ending.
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

// Matches the message exactly and the error text by substring. The error is optional, so its
// presence is tested before it is read. A caller that counts the results must pass a text no other
// entry contains.
QList<LogEntry> frameworkReports(const QString &text) {
    QList<LogEntry> found;
    for (const LogEntry &entry : ErrorLogService::instance().recentEntries()) {
        if (entry.message == QLatin1String("[CRASH] UI Framework Error") && entry.error && entry.error->contains(text))
            found << entry;
    }
    return found;
}

// Drives start-up to its finished signal and returns what the signal reported. False therefore has
// two meanings: start-up reported a failure, or no signal came within 10 seconds.
bool runToEnd(AppStartup &startup) {
    std::optional<bool> result;
    // Connected before run() is called, so a start-up that finishes without pausing is still
    // noticed.
    QObject::connect(&startup, &AppStartup::finished, [&](bool ok) { result = ok; });
    runDetached(startup.run());
    return QTest::qWaitFor([&] { return result.has_value(); }, 10000) && *result;
}

} // namespace

// Qt Test calls the slots in the order they are declared, on one object in one process, so a test
// inherits what the ones before it left behind. That is why the link test first deletes the marker
// file, and why counts in the log rest on unique texts.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the tests. On Linux the standard paths follow these variables and
    // the two application names, so they are set before start-up opens or writes anything.
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("com.mordavin"));
        QCoreApplication::setApplicationName(QStringLiteral("kivora"));
    }

    // Hook names and step names go into one list, which shows their order relative to each other:
    // "hook:tray" stands directly before "tray", so a step is reported complete only after its
    // hook has run.
    void runsEveryStepInOrderAndShowsTheSplashRoute() {
        // The assets as the build installs them beside the program.
        AppEnvironment::set(
            {qEnvironmentVariable("KIVORA_BINARY_DIR") + QStringLiteral("/bin/data/ui_assets"), {}, nullptr});
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QObject::connect(&startup, &AppStartup::stepCompleted, [&](const QString &s) { fixture.order << s; });
        QVERIFY(runToEnd(startup));

        // The whole list is compared, so a step that is added, dropped or moved fails here and has
        // to be entered at its place.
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
        // A depth of 1 means the splash route is the sole route and nothing was pushed on top of
        // it.
        QCOMPARE(root->navigator()->depth(), 1);
        QVERIFY(root->findChild<QWidget *>(QStringLiteral("SplashScreen")));
        // Showing the window may need a turn of the event loop, so this retries instead of
        // checking once.
        QTRY_VERIFY(fixture.window.isVisible());
        QCOMPARE(fixture.window.windowTitle(), QStringLiteral("Kivora"));
        // The application's icon, in the sizes the desktop asks for.
        const QList<QSize> iconSizes = fixture.window.windowIcon().availableSizes();
        for (const int side : {16, 32, 48, 256})
            QVERIFY2(iconSizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        // The root view's size drives the screen-size scaling of the tree.
        QTRY_COMPARE(ScreenScale::instance().screenSize(), QSizeF(root->size()));

        QFile marker(StartMarker::path());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(marker.readAll()).split(u'\n');
        // Three parts also prove that the file does not end in a newline: "a\nb\nc" splits into 3,
        // while "a\nb\nc\n" would give a fourth, empty one.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("PID: %1").arg(QCoreApplication::applicationPid()));
        QVERIFY(lines[1].startsWith(QLatin1String("Timestamp: ")));
        QCOMPARE(lines[2], QStringLiteral("Kivora instance running"));

        // Kept in a local so that the begin and end passed to find_if belong to the same list,
        // which stays alive while push points into it.
        const auto entries = ErrorLogService::instance().recentEntries();
        QStringList messages;
        for (const auto &entry : entries)
            messages << entry.message;
        QVERIFY2(messages.join(u'|').contains(QLatin1String("Application initialization started")),
                 qPrintable(messages.join(u'|')));
        // The root view's observer logged the first route, by its type, pushed over nothing.
        const auto push = std::find_if(entries.begin(), entries.end(), [](const LogEntry &entry) {
            return entry.message == QLatin1String("[ACTION] Navigation push");
        });
        // The iterator and the optional context are both checked before the next lines read
        // through them.
        QVERIFY(push != entries.end() && push->context);
        QCOMPARE(push->context->at("to").get<std::string>(), std::string("PageRoute"));
        // With no route underneath, the log holds the word "null" as text, so it is read as a
        // string like "to".
        QCOMPARE(push->context->at("from").get<std::string>(), std::string("null"));

        // Once the crash manager is in place, a critical Qt message reaches the log once, with the
        // place that raised it.
        const QString raised = QStringLiteral("render target lost %1").arg(QDateTime::currentMSecsSinceEpoch());
        qCritical("%s", qPrintable(raised));
        // Reported on the spot, as the message is raised on the UI thread.
        const QList<LogEntry> reports = frameworkReports(raised);
        // Exactly one: zero would mean the message handler was not in place, two that the same
        // message was reported along two paths.
        QCOMPARE(reports.size(), 1);
        const std::string where = reports.first().context->at("viewContext").get<std::string>();
        QVERIFY2(QString::fromStdString(where).contains(QLatin1String("test_startup.cpp:")), where.c_str());
    }

    // The root view holds the SIP user agent start-up hands it, and the routes it opens receive it.
    void theRootViewHandsItsSipUserAgentToTheRoutes() {
        StartupFixture fixture;
        const std::unique_ptr<kivora::sip::UserAgent> agent = SipServiceFactory::buildHelperWithLogging();
        StartupHooks hooks = fixture.recordingHooks();
        // The hook lends a raw pointer, while the unique_ptr in this test keeps ownership of the
        // agent.
        hooks.sipUserAgent = [&agent] { return agent.get(); };
        AppStartup startup(fixture.hostView, hooks);
        QVERIFY(runToEnd(startup));
        QVERIFY(startup.rootView()->sipUserAgent() == agent.get());
        // The caller passes a route name and the argument 1 but no agent, so the agent found on
        // the page below must have been supplied on the way there.
        const auto pushed = NavigationService::instance().pushNamed({{QStringLiteral("call"), std::any(1)}});
        QVERIFY(pushed.has_value());
        Navigator *navigator = startup.rootView()->navigator();
        // By name: the placeholder page has no meta-object of its own to search by.
        CallScreen *page = nullptr;
        // The lookup is repeated on each retry, because the page may be built only after pushNamed
        // has returned.
        QTRY_VERIFY((page = dynamic_cast<CallScreen *>(
                         navigator->findChild<QWidget *>(QStringLiteral("CallScreen")))) != nullptr);
        // Compares addresses: the page must hold this very agent and not another one built alike.
        QVERIFY(page->arguments().userAgent == agent.get());
    }

    // Every entry of one run names the same platform, the one the program runs on.
    void everyEntryNamesTheRealPlatform() {
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QVERIFY(runToEnd(startup));
        QStringList named;
        for (const LogEntry &entry : ErrorLogService::instance().recentEntries()) {
            if (entry.context && entry.context->contains("platform"))
                named << entry.message + QStringLiteral(": ") +
                             QString::fromStdString(entry.context->at("platform").get<std::string>());
        }
        // Guards against an empty pass: with no entry naming a platform, the loop below would
        // check nothing and still succeed.
        QVERIFY(named.size() >= 3);
        for (const QString &line : std::as_const(named))
            QVERIFY2(line.endsWith(QLatin1String(": linux")), qPrintable(named.join(u'\n')));
    }

    // A page whose construction throws, on the root view's navigator: the error panel stands in, the
    // failure is logged twice (the action and the framework error), and Try Again builds the page anew.
    void aPageThatFailsToBuildShowsTheErrorPanelUntilTryAgain() {
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QVERIFY(runToEnd(startup));
        Navigator *navigator = startup.rootView()->navigator();
        // Shared with the page builder through a pointer and read anew on each build, so changing
        // it later changes what the next build does.
        bool failing = true;
        // The navigator and the flag are parameters, not captures, because this closure is a
        // temporary that dies at the end of the statement. Parameters are copied into the
        // coroutine's frame and remain valid if push is still waiting by then.
        runDetached([](Navigator *navigator, bool *failing) -> QCoro::Task<void> {
            auto route = std::make_shared<Route>([failing]() -> QWidget * {
                if (*failing)
                    throw std::runtime_error("page exploded");
                auto *page = new QLabel(QStringLiteral("rebuilt"));
                page->setObjectName(QStringLiteral("RebuiltPage"));
                return page;
            });
            co_await navigator->push(route);
        }(navigator, &failing));

        ErrorPanel *panel = nullptr;
        QTRY_VERIFY((panel = navigator->findChild<ErrorPanel *>()) != nullptr);
        QVERIFY(panel->findChild<QLabel *>() != nullptr);
        const QList<LogEntry> entries = ErrorLogService::instance().recentEntries();
        // A null errorPart means the message alone decides; otherwise the entry must also carry an
        // error containing that part.
        const auto logged = [&](const QString &message, const char *errorPart) {
            return std::any_of(entries.begin(), entries.end(), [&](const LogEntry &entry) {
                return entry.message == message && (!errorPart || (entry.error && entry.error->contains(errorPart)));
            });
        };
        QVERIFY(logged(QStringLiteral("[ACTION] Error view builder invoked"), nullptr));
        // The rest of the message is left open: the "[ERROR]" prefix together with the exception's
        // own text identifies the entry.
        QVERIFY(std::any_of(entries.begin(), entries.end(), [](const LogEntry &entry) {
            return entry.message.startsWith(QLatin1String("[ERROR]")) && entry.error &&
                   entry.error->contains(QLatin1String("page exploded"));
        }));

        // Cleared before the click, since the click may build the page at once and would otherwise
        // throw again.
        failing = false;
        QPushButton *tryAgain = panel->findChild<QPushButton *>();
        QCOMPARE(tryAgain->text(), QStringLiteral("Try Again"));
        QTest::mouseClick(tryAgain, Qt::LeftButton);
        // Searched by object name, because the error panel contains labels too and a search by
        // type alone could find one of those.
        QTRY_VERIFY(navigator->findChild<QLabel *>(QStringLiteral("RebuiltPage")) != nullptr);
        // The panel has to be gone from the navigator as well, so panel and tryAgain must not be
        // used after this point.
        QTRY_VERIFY(navigator->findChild<ErrorPanel *>() == nullptr);
    }

    // The registration timer: the first tick comes 30 s after start-up, not at once, then every 30 s.
    void registrationTimerTicksEveryThirtySecondsFromStartUp() {
        // Created before start-up runs, so the timer and the waits begun there are measured on
        // this clock and not in real time.
        FakeClock clock;
        StartupFixture fixture;
        StartupHooks hooks = fixture.recordingHooks();
        int ticks = 0;
        hooks.checkSipRegistration = [&ticks]() -> QCoro::Task<void> {
            ++ticks;
            co_return;
        };
        AppStartup startup(fixture.hostView, hooks);
        bool finished = false;
        // runToEnd does not serve here: it spins the event loop but does not advance the fake
        // clock, on which start-up's own waits depend.
        QObject::connect(&startup, &AppStartup::finished, [&finished] { finished = true; });
        runDetached(startup.run());
        // Start-up's own zero-length waits run on the clock too: let them through without moving time.
        QVERIFY(QTest::qWaitFor(
            [&] {
                clock.advance(std::chrono::milliseconds(0));
                return finished;
            },
            10000));
        QVERIFY(startup.rootView());
        QCOMPARE(ticks, 0);
        // 29 s gives no tick and one more second reaches 30 s, the first. Another 60 s leads to 90
        // s and must deliver the ticks due at 60 s and 90 s in a single advance, making 3.
        clock.advance(std::chrono::seconds(29));
        QCOMPARE(ticks, 0);
        clock.advance(std::chrono::seconds(1));
        QCOMPARE(ticks, 1);
        clock.advance(std::chrono::seconds(60));
        QCOMPARE(ticks, 3);
    }

    // The link points to a file that does not exist. A write that followed it would create that
    // file, so its absence afterwards shows the link was not followed.
    void markerIsNeverWrittenThroughALink() {
        // Earlier start-ups in this process may have left a marker, and QFile::link fails when the
        // name is already taken.
        QFile::remove(StartMarker::path());
        const QString victim = home_.filePath(QStringLiteral("victim.txt"));
        QVERIFY(QFile::link(victim, StartMarker::path()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, StartMarker::write());
        QVERIFY(!QFile::exists(victim));
        // Removes the link itself, after which the same call has to succeed and leave a regular
        // file.
        QFile::remove(StartMarker::path());
        StartMarker::write();
        QVERIFY(QFileInfo(StartMarker::path()).isFile());
    }

    void aFailingStepEndsStartUpWithAVisibleError() {
        StartupFixture fixture;
        StartupHooks hooks = fixture.recordingHooks();
        // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
        // exception is then stored in the task and surfaces where the task is awaited, as with a
        // real hook.
        hooks.setupInjector = []() -> QCoro::Task<void> {
            throw std::runtime_error("registry exploded");
            co_return;
        };
        AppStartup startup(fixture.hostView, hooks);
        // A timeout would give false too; the message looked up below ties the result to the
        // exception from the hook.
        QVERIFY(!runToEnd(startup));
        QVERIFY(!startup.rootView());
        QVERIFY(!startup.completedSteps().contains(QStringLiteral("registry")));
        // The window exists by now: it must say what happened rather than sit empty.
        auto *failure = fixture.hostView->findChild<QWidget *>(QStringLiteral("StartupFailure"));
        QVERIFY(failure);
        QVERIFY(failure->findChild<QLabel *>()->text().contains(QLatin1String("registry exploded")));
    }

    // The counterpart of the registry failure above: there the exception ends start-up, here the
    // tray hook throws and start-up still reports success with a root view.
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

    // The tray hook merely records its name, so closing the window must really take it off the
    // screen.
    void closingWithoutATrayEndsTheApplication() {
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QVERIFY(runToEnd(startup));
        QTRY_VERIFY(fixture.window.isVisible());
        fixture.window.close();
        QTRY_VERIFY(!fixture.window.isVisible());
    }

    // The switch of the settings shows the window's real state, so the stored choice must reach the
    // window when the application starts.
    void theStoredAlwaysOnTopPinsTheWindow() {
        QTemporaryDir store;
        server_test::openFreshPreferences(store);
        // Stored before start-up begins and awaited to the end, so the value is in place when the
        // window is set up.
        server_test::await(SharedPref::preferences().setBool(QStringLiteral("facility_always_on_top"), true));
        StartupFixture fixture;
        AppStartup startup(fixture.hostView, fixture.recordingHooks());
        QVERIFY(runToEnd(startup));
        // Checked on both sides: the flag on the actual window, and the state the manager reports.
        // The latter is an optional, so an unknown state would not pass for true.
        QVERIFY(fixture.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(WindowManager::instance().isAlwaysOnTop(), std::optional<bool>(true));
    }

private:
    // A member, because QTemporaryDir deletes its folder when destroyed and the environment points
    // there for the whole run.
    QTemporaryDir home_;
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here
// for the program to link.
QTEST_MAIN(StartupTest)
#include "test_startup.moc"
