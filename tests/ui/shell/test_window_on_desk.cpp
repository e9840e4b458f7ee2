#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/app/startup_hooks.h"
#include "core/services/session_hooks.h"
#include "core/shell/app_startup.h"
#include "core/shell/app_wiring.h"
#include "core/shell/window_manager.h"
#include "core/utils/run_detached.h"
#include "support/test_metatypes.h"
#include "unit/server/test_support.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

// The window on a desktop as agents have it: an X display with a window manager that frames the window (Debian's
// Openbox) and, when DESK_PANEL_HEIGHT is set, a panel along the top that keeps that many pixels for itself
// (Debian's trayer). The display's size and Qt's scale come from the test's registration.
class WindowOnDeskTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcess windowManager_;
    QProcess panel_;
    QWidget window_;
    QWidget *hostView_ = new QWidget(&window_);
    QtWindowManager control_;

    static bool windowManagerRuns() {
        QProcess query;
        query.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        return query.waitForFinished(3000) && query.readAllStandardOutput().contains("window id");
    }

    static QRect desk() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The window with the frame the window manager last said it draws (_NET_FRAME_EXTENTS, in device pixels).
    // Qt's own frame geometry keeps the frame it read when the window was framed, which a maximized window's
    // frame no longer is.
    QRect framed() const {
        QProcess query;
        query.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window_.winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
        query.waitForFinished(3000);
        const QString reply = QString::fromLatin1(query.readAllStandardOutput());
        const QStringList extents = reply.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        if (extents.size() != 4)
            return window_.frameGeometry();
        const double ratio = window_.devicePixelRatioF();
        const auto logical = [&](int i) { return qRound(extents.at(i).trimmed().toInt() / ratio); };
        return window_.geometry().adjusted(-logical(0), -logical(2), logical(1), logical(3));
    }

    // At a fractional scale whole device pixels are fractions of logical ones, which Qt rounds either way.
    int roundingSlack() const {
        return qFuzzyCompare(window_.devicePixelRatioF(), qRound(window_.devicePixelRatioF())) ? 0 : 1;
    }

    // Whether the window with its frame lies on the desk.
    bool onDesk(QString *why) const {
        const QRect frame = framed();
        const int slack = roundingSlack();
        *why = QStringLiteral("window %1,%2 %3x%4 on desk %5,%6 %7x%8")
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(desk().x())
                   .arg(desk().y())
                   .arg(desk().width())
                   .arg(desk().height());
        return desk().adjusted(-slack, -slack, slack, slack).contains(frame);
    }

    static void switchTo(AppMode mode) {
        bool applied = false;
        [](AppMode m, bool &flag) -> QCoro::Task<void> {
            co_await setCurrentAppMode(m);
            flag = true;
        }(mode, applied);
        QTRY_VERIFY(applied);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(windowManager_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 10000);
        const int panel = qEnvironmentVariableIntValue("DESK_PANEL_HEIGHT");
        if (panel > 0) {
            panel_.start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                          QStringLiteral("percent"), QStringLiteral("--width"), QStringLiteral("100"),
                          QStringLiteral("--heighttype"), QStringLiteral("pixel"), QStringLiteral("--height"),
                          QString::number(panel), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                          QStringLiteral("--SetPartialStrut"), QStringLiteral("true")});
            QVERIFY(panel_.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(desk().top() > 0, 10000);
        }

        // Start-up as the host runs it, in the window the host embeds the application's view in.
        AppEnvironment::set(
            {qEnvironmentVariable("KIVORA_BINARY_DIR") + QStringLiteral("/bin/data/ui_assets"), {}, nullptr});
        auto *layout = new QVBoxLayout(hostView_);
        layout->setContentsMargins(0, 0, 0, 0);
        (new QVBoxLayout(&window_))->addWidget(hostView_);
        control_.attach(hostView_);
        WindowManager::setInstance(&control_);
        StartupHooks installed;
        SessionHooks session;
        installApplicationHooks(installed, session);
        // The agent's preferences in a folder of the test's own; the desktop's services are not the window's.
        StartupHooks hooks;
        hooks.openPreferences = [this]() -> QCoro::Task<void> {
            server_test::openFreshPreferences(home_);
            co_return;
        };
        for (auto *hook : {&hooks.initializeTray, &hooks.requestPermissions, &hooks.startDeviceMonitoring,
                           &hooks.initializeNotifications, &hooks.setupInjector})
            *hook = []() -> QCoro::Task<void> { co_return; };
        auto *startup = new AppStartup(hostView_, hooks, this);
        bool finished = false;
        connect(startup, &AppStartup::finished, this, [&finished] { finished = true; });
        runDetached(startup->run());
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(QTest::qWaitForWindowExposed(&window_));
    }

    void cleanupTestCase() {
        WindowManager::setInstance(nullptr);
        for (QProcess *process : {&panel_, &windowManager_}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    // The window opens whole on the desk, below the panel, with its least size there too; maximized, the window
    // manager spreads it over the desk and no further.
    void opensOnTheDeskAndMaximizesWithinIt() {
        QVERIFY(control_.isMaximizable());
        checkOnDesk();
        QVERIFY(!QTest::currentTestFailed());
        const QRect normal = framed();
        window_.showMaximized();
        // Maximized once the window manager has spread it wider than its opening size (0.9 of the desk).
        const auto spread = [&] {
            const QRect frame = framed();
            return window_.isMaximized() && frame.width() > normal.width() && frame.height() >= desk().height() - 1;
        };
        QString why;
        QTRY_VERIFY2(spread(), qPrintable((onDesk(&why), why)));
        QVERIFY2(onDesk(&why), qPrintable(why));
        window_.showNormal();
        const auto restored = [&] {
            const QSize size = framed().size();
            return !window_.isMaximized() && std::abs(size.width() - normal.width()) <= roundingSlack() &&
                   std::abs(size.height() - normal.height()) <= roundingSlack();
        };
        QTRY_VERIFY2(restored(), qPrintable(QStringLiteral("maximized %1, opened %2x%3, ")
                                                .arg(window_.isMaximized())
                                                .arg(normal.width())
                                                .arg(normal.height()) +
                                            (onDesk(&why), why)));
    }

    // Every arrangement the workspace switches to keeps its least size, its own and its place on the desk.
    void eachArrangementLiesOnTheDesk_data() {
        QTest::addColumn<AppMode>("mode");
        QTest::newRow("phone only") << AppMode::phoneOnly;
        QTest::newRow("no permission") << AppMode::noPermission;
        QTest::newRow("dashboard only") << AppMode::dashboardOnly;
        QTest::newRow("phone and dashboard") << AppMode::phoneAndDashboard;
    }

    void eachArrangementLiesOnTheDesk() {
        QFETCH(AppMode, mode);
        switchTo(mode);
        QVERIFY(QTest::qWaitForWindowExposed(&window_));
        checkOnDesk();
    }

private:
    void checkOnDesk() {
        // The window manager reports its frame once it has framed the window.
        QTRY_VERIFY(control_.frameMargins().top() > 0);
        QString why;
        QTRY_VERIFY2(onDesk(&why), qPrintable(why));
        const QMargins frame = window_.windowHandle()->frameMargins();
        const QSize least = window_.minimumSize().grownBy(frame);
        QVERIFY2(least.width() <= desk().width() && least.height() <= desk().height(),
                 qPrintable(QStringLiteral("least %1x%2").arg(least.width()).arg(least.height())));
    }
};

QTEST_MAIN(WindowOnDeskTest)
#include "test_window_on_desk.moc"
