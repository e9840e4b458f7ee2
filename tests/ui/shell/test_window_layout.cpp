/*
 * Checks the geometry the window gets when the application mode changes, when the sign-in page
 * opens and when the current mode is set again. One view and one manager serve the whole run, and
 * the installed hooks carry a mode change to them. The tests await the calls in small coroutines
 * that raise a flag when done, while the event loop spins. Mode and geometry carry over from one
 * row to the next, so a test first brings about the state it starts from.
 */
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "core/app/app_mode.h"
#include "core/app/startup_hooks.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "core/shell/window_layout.h"
#include "core/shell/window_manager.h"
#include "support/test_metatypes.h"
#include "unit/server/test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// A real window on a real (virtual) X display: what the window system makes of each mode's layout.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        window_.attach(&view_);
        WindowManager::setInstance(&window_);
        // Both objects are dropped when this function returns; what the tests need is the
        // connection from mode to window made during the call.
        StartupHooks startup;
        SessionHooks session;
        installApplicationHooks(startup, session); // how a mode reaches the window
        // The expected rectangles hold for this work area alone, so a different display fails here
        // once instead of in each row.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1920, 1080));
    }

    // Clears the process-wide pointer before window_ is destroyed with the test object.
    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    // On 1920x1080, phone only stands at the right edge: 1920 - 600 = 1320. The dashboard modes
    // take 90 percent, 1728x972, centred with (1920 - 1728) / 2 = 96 and (1080 - 972) / 2 = 54. No
    // permission is centred too: (1920 - 680) / 2 = 620 and (1080 - 920) / 2 = 80.
    void eachModeGivesItsGeometry_data() {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximizable");
        QTest::newRow("phone only") << AppMode::phoneOnly << QRect(1320, 0, 600, 1026) << false;
        QTest::newRow("phone and dashboard") << AppMode::phoneAndDashboard << QRect(96, 54, 1728, 972) << true;
        QTest::newRow("no permission") << AppMode::noPermission << QRect(620, 80, 680, 920) << false;
        QTest::newRow("dashboard only") << AppMode::dashboardOnly << QRect(96, 54, 1728, 972) << true;
    }

    void eachModeGivesItsGeometry() {
        QFETCH(AppMode, mode);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximizable);

        bool applied = false;
        // Mode and flag are parameters because the closure is a temporary, gone after this
        // statement, while the coroutine may still be waiting.
        [](AppMode m, bool &flag) -> QCoro::Task<void> {
            co_await setCurrentAppMode(m);
            flag = true;
        }(mode, applied);
        QTRY_VERIFY(applied);
        // The first row applies its mode to a hidden window and shows it afterwards; later rows
        // rearrange a visible one.
        if (!view_.isVisible()) {
            view_.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view_));
        }
        // The window system settles the frame asynchronously; allow Qt's integer rounding.
        QTRY_VERIFY2(qAbs(view_.geometry().x() - geometry.x()) <= 1 && qAbs(view_.geometry().y() - geometry.y()) <= 1 &&
                         qAbs(view_.width() - geometry.width()) <= 1 && qAbs(view_.height() - geometry.height()) <= 1,
                     qPrintable(QStringLiteral("got %1,%2 %3x%4")
                                    .arg(view_.geometry().x())
                                    .arg(view_.geometry().y())
                                    .arg(view_.width())
                                    .arg(view_.height())));
        QCOMPARE(window_.isMaximizable(), maximizable);
        QCOMPARE(toString(currentAppMode()), toString(mode));
    }

    // After a phone-only session the sign-in page opens in the workspace's window, not in the narrow
    // one the last session left; with the compact mode stored it keeps the phone-only window.
    void theSignInPageHasTheStartUpsWindow_data() {
        QTest::addColumn<bool>("compactStored");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("workspace") << false << QRect(96, 54, 1728, 972);
        QTest::newRow("compact mode stored") << true << QRect(1320, 0, 600, 1026);
    }
    void theSignInPageHasTheStartUpsWindow() {
        QFETCH(bool, compactStored);
        QFETCH(QRect, geometry);
        QTemporaryDir preferences;
        server_test::openFreshPreferences(preferences);
        server_test::await(SharedPref::preferences().setBool(QStringLiteral("force_phone_only_mode"), compactStored));
        bool applied = false;
        [](bool &flag) -> QCoro::Task<void> {
            // Setting the current mode applies nothing, so the detour through another mode makes
            // phone only a real change, whatever mode was left before.
            co_await setCurrentAppMode(AppMode::dashboardOnly);
            co_await setCurrentAppMode(AppMode::phoneOnly);
            flag = true;
        }(applied);
        QTRY_VERIFY(applied);
        QTRY_VERIFY(qAbs(view_.width() - 600) <= 1);

        // Constructing the page is what moves the window; the page itself is not shown.
        LoginPage page;
        QTRY_VERIFY2(qAbs(view_.geometry().x() - geometry.x()) <= 1 && qAbs(view_.geometry().y() - geometry.y()) <= 1 &&
                         qAbs(view_.width() - geometry.width()) <= 1 && qAbs(view_.height() - geometry.height()) <= 1,
                     qPrintable(QStringLiteral("got %1,%2 %3x%4")
                                    .arg(view_.geometry().x())
                                    .arg(view_.geometry().y())
                                    .arg(view_.width())
                                    .arg(view_.height())));
        // The mode is the workspace's to set from the next user's permissions.
        QCOMPARE(toString(currentAppMode()), toString(AppMode::phoneOnly));

        // The next session's workspace starts in the unchanged mode: its window follows that mode.
        bool ensured = false;
        [](bool &flag) -> QCoro::Task<void> {
            // Setting the mode again would do nothing here, so the layout is asked for directly
            // and brings the window back to x 1320 and width 600.
            co_await ensureWindowLayout(currentAppMode());
            flag = true;
        }(ensured);
        QTRY_VERIFY(ensured);
        QTRY_VERIFY(qAbs(view_.geometry().x() - 1320) <= 1 && qAbs(view_.width() - 600) <= 1);

        // Leaves a wide arrangement behind for the next row and for the test that follows.
        bool restored = false;
        [](bool &flag) -> QCoro::Task<void> {
            co_await setCurrentAppMode(AppMode::phoneAndDashboard);
            flag = true;
        }(restored);
        QTRY_VERIFY(restored);
    }

    void settingTheCurrentModeAppliesNothing() {
        // A size none of the modes produces, so a layout applied by mistake would show.
        view_.resize(1300, 800);
        bool applied = false;
        [](bool &flag) -> QCoro::Task<void> {
            co_await setCurrentAppMode(currentAppMode());
            flag = true;
        }(applied);
        QTRY_VERIFY(applied);
        // Gives a late resize time to arrive before the size is compared.
        QTest::qWait(50);
        QCOMPARE(view_.size(), QSize(1300, 800));
    }

private:
    // Declared before window_, so the manager is destroyed first, while the view it is attached to
    // still exists.
    QWidget view_;
    QtWindowManager window_;
};

QTEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
