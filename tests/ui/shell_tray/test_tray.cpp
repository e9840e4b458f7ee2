/*
 * Runs WindowsTrayService on a QtTrayFacility against a real display, first with no tray host and
 * then with one. The first case depends on running before the others, because the host process,
 * once started, serves the rest of the run and is stopped in cleanupTestCase(). The cases act by
 * triggering menu actions or emitting the facility's signals, then look at the main window, the
 * tooltip and the icon. The service reaches that window through the global WindowManager instance,
 * which MainWindow sets and clears.
 */
#include "core/app/start_marker.h"
#include "core/platform/system_tray_handle.h"
#include "core/shell/qt_tray_facility.h"
#include "core/shell/window_manager.h"
#include "core/shell/windows_tray_service.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace {

QIcon filledIcon(const QColor &color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The middle pixel of the scaled picture is compared, away from edges that scaling could blend.
QColor iconColor(const QSystemTrayIcon *tray) { return tray->icon().pixmap(16, 16).toImage().pixelColor(8, 8); }

// Finds an entry by its exact visible text and returns null if there is none. The callers trigger
// the result directly, so a renamed entry has to be renamed here too.
QAction *menuAction(QtTrayFacility &facility, const QString &label) {
    for (QAction *action : facility.menu()->actions()) {
        if (action->text() == label)
            return action;
    }
    return nullptr;
}

// The main window as the application has it: a top-level window the window manager acts on.
struct MainWindow {
    // The window is declared before the manager that is attached to it, so it is created first and
    // destroyed last.
    QWidget window;
    QtWindowManager manager;

    MainWindow() {
        window.resize(400, 300);
        manager.attach(&window);
        WindowManager::setInstance(&manager);
        window.show();
    }
    // Clears the global pointer before the manager it points to goes away, also when a check ends
    // the test early.
    ~MainWindow() { WindowManager::setInstance(nullptr); }
};

} // namespace

// Under Xvfb. The first case runs without any tray host; the others start Debian's trayer, a real
// XEmbed system tray, on the same display.
class TrayTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcess trayHost_;

    // Starts the host at most once while it keeps running: later callers find a tray and return at
    // once. Each case that needs a tray calls it, so it can also be run alone.
    void startTrayHost() {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            return;
        trayHost_.start(QStringLiteral("trayer"),
                        {QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                         QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("24")});
        QVERIFY(trayHost_.waitForStarted());
        // A started process is not yet a tray; it still has to announce itself on the display,
        // hence the polling for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        // This blue is the colour the "program's own icon" row expects to find in the tray.
        QApplication::setWindowIcon(filledIcon(QColor(0x3B, 0x82, 0xF6)));
    }

    void cleanupTestCase() {
        // Asks the host to end and gives it up to 3 seconds.
        if (trayHost_.state() != QProcess::NotRunning) {
            trayHost_.terminate();
            trayHost_.waitForFinished(3000);
        }
    }

    void withoutATrayClosingEndsTheApplication() {
        // Qt Test runs the slots in the order they are declared, so this holds as long as no case
        // above starts the host.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        MainWindow main;
        auto *root = new ZambrelApp(&main.window);
        (new QVBoxLayout(&main.window))->addWidget(root);
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));

        QtTrayFacility facility;
        WindowsTrayService tray(facility);
        await(tray.initialize());
        QVERIFY(!tray.isInitialized());
        QVERIFY(!SystemTrayHandle::current());
        await(tray.minimizeToTray()); // nowhere to hide to: nothing happens
        QVERIFY(main.window.isVisible());

        main.window.close();
        QTRY_VERIFY(!main.window.isVisible());
    }

    void iconSources_data() {
        QTest::addColumn<bool>("iconFile");
        QTest::addColumn<bool>("programIcon");
        QTest::addColumn<QColor>("expected");
        // The program icon is set in this row as well, so finding the green one shows that the
        // file takes precedence.
        QTest::newRow("icon file beside the executable") << true << true << QColor(0x5F, 0xB1, 0x41);
        QTest::newRow("the program's own icon") << false << true << QColor(0x3B, 0x82, 0xF6);
        // The invalid colour means that only the presence of an icon is checked, since the
        // system's default has no colour known here.
        QTest::newRow("system default") << false << false << QColor();
    }
    void iconSources() {
        QFETCH(bool, iconFile);
        QFETCH(bool, programIcon);
        QFETCH(QColor, expected);
        startTrayHost();
        QTemporaryDir folder;
        if (iconFile)
            QVERIFY(filledIcon(QColor(0x5F, 0xB1, 0x41)).pixmap(32, 32).save(folder.filePath("app_icon.ico"), "ICO"));
        const QIcon saved = QApplication::windowIcon();
        if (!programIcon)
            QApplication::setWindowIcon(QIcon());

        QtTrayFacility facility;
        WindowsTrayService tray(facility);
        // The program's own icon is asked for by the running executable's path.
        tray.setExecutablePath(iconFile ? folder.filePath(QStringLiteral("Kivora"))
                                        : QCoreApplication::applicationFilePath());
        await(tray.initialize());
        // Restored before the first check, because a failing check returns at once and would leave
        // later cases with the wrong icon.
        QApplication::setWindowIcon(saved);

        QVERIFY(tray.isInitialized());
        QVERIFY(facility.trayIcon()->isVisible());
        QVERIFY(!facility.trayIcon()->icon().isNull());
        if (expected.isValid())
            QCOMPARE(iconColor(facility.trayIcon()), expected);
    }

    void menuAndWindowFollowTheTray() {
        startTrayHost();
        MainWindow main;
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        QtTrayFacility facility;
        WindowsTrayService tray(facility);
        await(tray.initialize());
        // The second call must leave a single set of entries; the menu size of 3 below would
        // reveal doubled ones.
        await(tray.initialize()); // once only
        QVERIFY(tray.isInitialized());
        QCOMPARE(SystemTrayHandle::current(), &tray);
        QCOMPARE(facility.toolTip(), QStringLiteral("Kivora"));

        const QList<TrayMenuItem> items = facility.contextMenu();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].key, QStringLiteral("show"));
        QCOMPARE(items[0].label, QStringLiteral("Show Kivora"));
        QVERIFY(items[1].isSeparator && items[1].disabled);
        QCOMPARE(items[2].key, QStringLiteral("exit"));
        QCOMPARE(items[2].label, QStringLiteral("Exit"));
        QVERIFY(items[0].id != items[2].id);

        await(tray.minimizeToTray());
        QVERIFY(!main.window.isVisible());
        menuAction(facility, QStringLiteral("Show Kivora"))->trigger();
        QTRY_VERIFY(main.window.isVisible());
        QCOMPARE(facility.toolTip(), QStringLiteral("Kivora"));

        // A left click on the icon of a minimised window restores it.
        main.window.showMinimized();
        QTRY_VERIFY(main.window.isMinimized());
        // The signal is emitted directly in place of a real click, so the case does not depend on
        // where the host draws the icon.
        Q_EMIT facility.mouseDown(Qt::LeftButton);
        QTRY_VERIFY(!main.window.isMinimized() && main.window.isVisible());

        // An incoming call brings a hidden window to the front with the keyboard focus.
        await(tray.minimizeToTray());
        await(tray.showWindowForIncomingCall());
        QVERIFY(main.window.isVisible());
        // The window system grants activation in its own time, so this polls while the visibility
        // above is checked directly.
        QTRY_COMPARE(QApplication::activeWindow(), &main.window);
        QCOMPARE(facility.toolTip(), QStringLiteral("Kivora - Incoming Call!"));
        // Hiding the window also takes the incoming-call text off the tooltip.
        await(tray.minimizeToTray());
        QCOMPARE(facility.toolTip(), QStringLiteral("Kivora"));

        // A right click opens the menu; an id that is not in the menu does nothing.
        Q_EMIT facility.mouseDown(Qt::RightButton);
        QTRY_VERIFY(facility.menu()->isVisible());
        facility.menu()->hide();
        Q_EMIT facility.menuItemClicked(999);
        // Nothing should happen, so there is no condition to wait for; the pause gives a wrong
        // reaction time to show. The window has been hidden since the last minimise.
        QTest::qWait(50);
        QVERIFY(!main.window.isVisible());
    }

    void exitRemovesTheMarkerAndEndsWithZero() {
        startTrayHost();
        MainWindow main;
        QtTrayFacility facility;
        WindowsTrayService tray(facility);
        QList<int> exitCodes;
        // The handler records the code and returns, so the test process lives on and can look at
        // what is left after the exit.
        tray.setExitHandler([&](int code) { exitCodes << code; });
        await(tray.initialize());
        QVERIFY(tray.isInitialized());
        StartMarker::write();
        QVERIFY(QFile::exists(StartMarker::path()));

        menuAction(facility, QStringLiteral("Exit"))->trigger();
        // The menu action finishes later, so the code is awaited; the marker, icon and handle are
        // checked only after it has arrived.
        QTRY_COMPARE(exitCodes, QList<int>{0});
        QVERIFY(!QFile::exists(StartMarker::path()));
        QVERIFY(!facility.trayIcon()); // the icon is gone from the tray
        QVERIFY(!SystemTrayHandle::current());

        // With the marker already gone it still ends with 0.
        await(tray.exitApp());
        // The list keeps the code of the first exit, so the second one makes it two zeros.
        QCOMPARE(exitCodes, (QList<int>{0, 0}));
    }
};

QTEST_MAIN(TrayTest)
#include "test_tray.moc"
