/*
 * Checks the splash flow from the stored sign-in values to the opened route. Preferences are
 * opened once in a temporary directory, and the route test rewrites them for each data row before
 * it builds a splash. A fake clock then moves the three-second delay forward without real waiting,
 * and a callback records the routes. Other tests cover the routing rule, route replacement,
 * closing a cubit early and the size tiers. The animation test uses no fake clock and waits in
 * real time.
 */
#include "Features/splash_feature/logic/cubit/splash_cubit.h"
#include "Features/splash_feature/logic/splash_navigation.h"
#include "Features/splash_feature/presentation/splash_screen.h"
#include "Features/splash_feature/presentation/windows/windows_splash_view.h"
#include "core/app/app_paths.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/shared_pref.h"
#include "core/utils/run_detached.h"
#include "support/fake_clock.h"
#include "ui/shell_overlays/overlay_test_support.h"

#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

void openPreferences(const QTemporaryDir &dir) {
    bool open = false;
    // The lambda takes its inputs as parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement.
    runDetached([](QString file, bool *done) -> QCoro::Task<void> {
        QCoro::Task<void> init = SharedPref::init({file, QStringLiteral("kivora-splash-test")});
        co_await init;
        *done = true;
    }(dir.filePath(QStringLiteral("preferences.ini")), &open));
    // Waiting this way keeps the event loop running, so the suspended coroutine can resume and set
    // the flag.
    QVERIFY(QTest::qWaitFor([&] { return open; }, 10000));
}

} // namespace

class SplashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the test functions, so the store is open before any of them
    // asks for it.
    void initTestCase() {
        QVERIFY(home_.isValid());
        openPreferences(home_);
    }

    // Only the row with both flags true and a token leads to /home; a missing key counts the same
    // as false.
    void routeForTheStoredSignIn_data() {
        QTest::addColumn<int>("isAuthenticated"); // -1: key missing
        QTest::addColumn<int>("rememberMe");
        QTest::addColumn<bool>("token"); // whether a token is stored
        QTest::addColumn<QString>("route");
        QTest::newRow("both true, token stored") << 1 << 1 << true << "/home";
        // The run without a credential store kept the token in memory only, or the keyring stayed locked.
        QTest::newRow("both true, no token") << 1 << 1 << false << "/login";
        QTest::newRow("authenticated, not remembered") << 1 << 0 << true << "/login";
        QTest::newRow("remembered, not authenticated") << 0 << 1 << true << "/login";
        QTest::newRow("both false") << 0 << 0 << true << "/login";
        QTest::newRow("authenticated, remember key missing") << 1 << -1 << true << "/login";
        QTest::newRow("nothing stored") << -1 << -1 << false << "/login";
    }

    void routeForTheStoredSignIn() {
        QFETCH(int, isAuthenticated);
        QFETCH(int, rememberMe);
        QFETCH(bool, token);
        QFETCH(QString, route);
        SharedPref &store = SharedPref::preferences();
        // A negative value removes the key, so a row with -1 does not inherit what an earlier row
        // stored.
        const auto put = [&store](const QString &key, int value) {
            if (value < 0)
                store.removePreference(key);
            else
                store.setBool(key, value == 1);
        };
        put(QStringLiteral("isAuthenticated"), isAuthenticated);
        put(QStringLiteral("rememberMe"), rememberMe);
        if (token)
            store.setString(QStringLiteral("accessToken"), QStringLiteral("dev-token"));
        else
            store.removePreference(QStringLiteral("accessToken"));

        // Declared before the splash, so the clock is destroyed after it.
        FakeClock clock;
        QStringList opened;
        SplashScreen splash([&opened](QWidget *, const QString &name) { opened << name; });
        QVERIFY(std::holds_alternative<SplashInitial>(splash.cubit()->state()));
        // 2999 ms must open nothing; one more millisecond completes the 3000 ms delay.
        clock.advance(2999ms);
        QVERIFY(opened.isEmpty());
        clock.advance(1ms);
        QCOMPARE(opened, QStringList{route});
        // The state is the same for the /home row: it marks the end of the delay, while the
        // callback receives the actual destination.
        QVERIFY(std::holds_alternative<SplashNavigateToLogin>(splash.cubit()->state()));
        clock.advance(10s);
        QCOMPARE(opened.size(), 1); // navigates once
    }

    void destinationRule() {
        QCOMPARE(SplashNavigation::destination(true, true, true), QStringLiteral("/home"));
        QCOMPARE(SplashNavigation::destination(true, true, false), QStringLiteral("/login"));
        QCOMPARE(SplashNavigation::destination(true, false, true), QStringLiteral("/login"));
        // The first argument is the authenticated flag, yet it is printed last.
        QCOMPARE(SplashNavigation::consoleLine(true, false),
                 QStringLiteral("isRememberMe: false, isAuthinticated: true"));
    }

    void splashLeavesTheRouteStack() {
        // The splash's route is replaced: going back cannot return to it.
        FakeClock clock;
        Navigator navigator;
        navigator.push(std::make_shared<Route>([] { return new QWidget; }));
        // QPointer turns null when the widget is destroyed, which lets the last check detect the
        // deletion.
        QPointer<SplashScreen> splash = new SplashScreen;
        navigator.push(std::make_shared<Route>([splash] { return splash.data(); }));
        QCOMPARE(navigator.depth(), 2);
        SplashScreen::replaceInNavigator(splash, QStringLiteral("/no-such-route"));
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(navigator.topPage() != splash.data());
        // Retries while events run, so a deferred deletion also passes.
        QTRY_VERIFY(splash.isNull());
    }

    // The full delay passes after close(), so an unchanged initial state shows the pending
    // navigation was dropped.
    void closedHolderDropsTheLateNavigation() {
        FakeClock clock;
        SplashCubit cubit;
        cubit.navigateToLogin();
        cubit.close();
        clock.advance(3s);
        QVERIFY(std::holds_alternative<SplashInitial>(cubit.state()));
    }

    // A tier includes its lower bound: 1920 gives a 160 logo and 1919 gives 140; 900 gives 100 and
    // 899 gives 80.
    void sizesFollowTheWindowWidth_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("subtitle");
        QTest::newRow("1920") << 1920.0 << 160 << 52 << 16;
        QTest::newRow("1919") << 1919.0 << 140 << 46 << 15;
        QTest::newRow("1440") << 1440.0 << 140 << 46 << 15;
        QTest::newRow("1200") << 1200.0 << 120 << 40 << 14;
        QTest::newRow("1000") << 1000.0 << 100 << 34 << 13;
        QTest::newRow("900") << 900.0 << 100 << 34 << 13;
        QTest::newRow("899") << 899.0 << 80 << 28 << 12;
    }

    void sizesFollowTheWindowWidth() {
        QFETCH(qreal, width);
        QFETCH(int, logo);
        QFETCH(int, title);
        QFETCH(int, subtitle);
        // The extra parentheses keep the commas inside the braces from splitting the macro
        // arguments.
        QCOMPARE(SplashSizes::forWidth(width), (SplashSizes{logo, title, subtitle}));
    }

    void animationsGoAwayWithTheView() {
        // The version the entry point sets with the application's identity: the project's.
        AppPaths::applyApplicationIdentity();
        // The empty callback keeps the splash from navigating if its delay ends during the test.
        auto *splash = new SplashScreen([](QWidget *, const QString &) {});
        splash->resize(1280, 800);
        splash->show();
        auto *view = splash->findChild<WindowsSplashView *>();
        QCOMPARE(view->versionText(), QStringLiteral(KIVORA_PROJECT_VERSION));
        // The endless loops start once the logo has arrived.
        const QList<QVariantAnimation *> animations = view->animations();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(animations.begin(), animations.end(),
                                             [](QVariantAnimation *a) { return a->currentTime() > 0; }),
                                 3000);
        // Collected while the splash still exists, since its objects cannot be searched after the
        // delete.
        const auto timers = overlay_test::timersOf(splash);
        QVERIFY(timers.size() >= 6); // five animations and the splash delay
        delete splash;
        QVERIFY(overlay_test::allGone(timers));
    }

private:
    // Holds the preferences file for the whole run; the directory is removed when the test object
    // is destroyed.
    QTemporaryDir home_;
};

QTEST_MAIN(SplashTest)
#include "test_splash.moc"
