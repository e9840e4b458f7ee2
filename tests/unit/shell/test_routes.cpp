/*
 * Follows a route from its name and arguments to the page it builds, and the navigator that stacks
 * such pages. The page tests go through AppRouter, which checks the arguments while it creates the
 * route and builds the widget in a later step. The other tests push routes on a Navigator, either
 * directly or through NavigationService, which needs one attached first. That service and the
 * error log are shared by the whole program, so a test sets the navigator it needs and reads only
 * the newest log entry. Preferences are opened once, before the first page is built.
 */
#include "../server/test_support.h"

#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/routing/navigator.h"
#include "services/error_log_service.h"

#include <QLabel>
#include <QScopeGuard>
#include <QtTest>

namespace {

// The route is a temporary and is gone when this returns, while the page lives on and belongs to
// the caller; the tests put it in a unique_ptr. Refused arguments throw from generateRoute, before
// a widget exists.
QWidget *build(const RouteSettings &settings) { return AppRouter::generateRoute(settings)->buildPage(); }

// Records the navigator's events as the log would name them.
struct RecordingObserver : NavigatorObserver {
    QStringList events;
    // Null stands for "no route there", as when the first route is pushed on an empty stack.
    static QString of(const Route *r) { return r ? r->description() : QStringLiteral("null"); }
    void didPush(const Route &r, const Route *p) override { events << "push " + of(&r) + " from " + of(p); }
    void didPop(const Route &r, const Route *p) override { events << "pop " + of(&r) + " revealed " + of(p); }
    void didReplace(const Route *o, const Route &n) override { events << "replace " + of(o) + " with " + of(&n); }
    void didRemove(const Route &r, const Route *p) override { events << "remove " + of(&r) + " above " + of(p); }
};

// A route whose page is a label with the route's own name, so the widget on top tells which route
// it came from. The builder holds a copy of the name because it runs after this function has
// returned.
RoutePtr named(const QString &name) {
    return std::make_shared<Route>([name] { return new QLabel(name); }, name);
}

} // namespace

class RoutesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pages read the agent's preferences as they are built.
    void initTestCase() { server_test::openFreshPreferences(preferencesDir_); }

    void everyNamedRouteOpensItsPage_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        // Matched with AppRouter::routeNames() by position, so a route added there needs its page
        // at the same place here.
        const QStringList pages = {
            "SplashScreen",          "LoginPage",          "ForgetPasswordScreen", "VerificationView",
            "LayoutScreen",          "CallScreen",         "QRCodeScannerScreen",  "HomeScreen",
            "MobileLeadsPage",       "MobileContactsPage", "MobileTicketsPage",    "MobileAnsweredCallsView",
            "MobileMissedCallsView", "OutboundScreen",     "AttendanceScreen",     "PerformanceScreen",
            "TrafficScreen",         "ProfileScreen",      "SettingsPanel"};
        // Must come before the loop: on a mismatch it leaves the function, so the loop cannot
        // index past the end of the shorter list.
        QCOMPARE(AppRouter::routeNames().size(), pages.size());
        for (int i = 0; i < pages.size(); ++i)
            QTest::newRow(qPrintable(AppRouter::routeNames()[i])) << AppRouter::routeNames()[i] << pages[i];
        // A name that is not registered leads to a page of its own and raises no error.
        QTest::newRow("unknown") << "/changePassword"
                                 << "RouteNotFoundPage";
        QTest::newRow("case matters") << "/Login"
                                      << "RouteNotFoundPage";
    }

    void everyNamedRouteOpensItsPage() {
        QFETCH(QString, route);
        QFETCH(QString, page);
        // The call screen cannot be built without a "call" argument, so that route alone is given
        // one. The other routes are opened with no arguments at all.
        RouteArguments callArguments{{QStringLiteral("call"), std::any(42)}};
        std::unique_ptr<QWidget> widget(
            build({route, route == u"/callScreen" ? std::optional(callArguments) : std::nullopt}));
        QCOMPARE(widget->objectName(), page);
        // Here the name of the page is not enough: the user has to see both the title and the
        // message, in this order.
        if (page == u"RouteNotFoundPage") {
            const auto labels = widget->findChildren<QLabel *>();
            QStringList texts;
            for (auto *label : labels)
                texts << label->text();
            QCOMPARE(texts, (QStringList{"Error", "Route not found!"}));
        }
    }

    void reportRoutesChooseTheirVariant_data() {
        // The rows carry a number, and the test turns it into the argument map. None and an empty
        // map are kept apart because both have to mean inbound.
        QTest::addColumn<int>("argumentKind"); // 0: none, 1: empty map, 2: outbound true, 3: outbound false
        QTest::addColumn<bool>("outbound");
        QTest::newRow("no arguments") << 0 << false;
        QTest::newRow("empty map") << 1 << false;
        QTest::newRow("outbound") << 2 << true;
        QTest::newRow("inbound") << 3 << false;
    }

    void reportRoutesChooseTheirVariant() {
        QFETCH(int, argumentKind);
        QFETCH(bool, outbound);
        // Kind 0 leaves this without a value, and kind 1 holds a map with no keys. Kinds 2 and 3
        // set the key, and the comparison with 2 makes it true for the first and false for the
        // second.
        std::optional<RouteArguments> arguments;
        if (argumentKind == 1)
            arguments = RouteArguments{};
        else if (argumentKind > 1)
            arguments = RouteArguments{{"initialOutbound", std::any(argumentKind == 2)}};
        std::unique_ptr<QWidget> performance(build({"/performanceReport", arguments}));
        // The cast to a reference throws if the page has another class, so a wrong page fails here
        // and is not read through a null pointer.
        QCOMPARE(dynamic_cast<PerformanceScreen &>(*performance).initialOutbound(), outbound);
        std::unique_ptr<QWidget> traffic(build({"/trafficReport", arguments}));
        QCOMPARE(dynamic_cast<TrafficScreen &>(*traffic).initialOutbound(), outbound);
    }

    // Only generateRoute is called in the refused cases, never buildPage, so the error has to come
    // before a page is built.
    void badArgumentsFailWhileTheRouteIsBuilt() {
        QVERIFY_THROWS_EXCEPTION(RouteArgumentError, AppRouter::generateRoute({"/callScreen", std::nullopt}));
        QVERIFY_THROWS_EXCEPTION(RouteArgumentError, AppRouter::generateRoute({"/callScreen", RouteArguments{}}));
        // The required "call" is present, so only the other key can be at fault: std::any keeps
        // the exact type, and the int 1 does not pass for a bool.
        QVERIFY_THROWS_EXCEPTION(
            RouteArgumentError,
            AppRouter::generateRoute(
                {"/callScreen", RouteArguments{{"call", std::any(1)}, {"isActiveCall", std::any(1)}}}));
        QVERIFY_THROWS_EXCEPTION(
            RouteArgumentError,
            AppRouter::generateRoute(
                {"/performanceReport", RouteArguments{{"initialOutbound", std::any(QString("yes"))}}}));

        // The opposite case: valid arguments reach the page unchanged, and a flag that was not
        // given reads as false.
        std::unique_ptr<QWidget> page(
            build({"/callScreen", RouteArguments{{"call", std::any(7)}, {"isIncomingCall", std::any(true)}}}));
        const auto &arguments = dynamic_cast<CallScreen &>(*page).arguments();
        QCOMPARE(std::any_cast<int>(arguments.call), 7);
        QVERIFY(!arguments.isActiveCall);
        QVERIFY(arguments.isIncomingCall);
    }

    void everyCallScreenKeyIsReadAndTypeChecked_data() {
        QTest::addColumn<QString>("key");
        // "call" is not in this list: the page keeps it as std::any, whereas these keys have a
        // fixed type.
        for (const char *key : {"durationNotifier", "audioMutedNotifier", "holdNotifier", "speakerNotifier",
                                "updateMute", "updateHold", "updateSpeaker", "isActiveCall", "isIncomingCall",
                                "isOutgoingCall", "callState", "acceptCall", "declineCall", "endCall"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    // Each key with a value of its own type reaches the page; a wrong type is the caller's error, logged.
    void everyCallScreenKeyIsReadAndTypeChecked() {
        QFETCH(QString, key);
        // The page refers to these notifiers and does not copy them, so they are declared first
        // and outlive it.
        ValueNotifier<QString> duration(QStringLiteral("00:42"));
        ValueNotifier<bool> muted(true);
        ValueNotifier<bool> held(true);
        ValueNotifier<bool> speaker(true);
        QStringList calls;
        // The callbacks are wrapped in std::function by hand because std::any stores the exact
        // type it is given. A bare lambda would be kept under its own closure type and would not
        // be found as a std::function.
        const RouteArguments good{
            {"call", std::any(7)},
            {"durationNotifier", std::any(&duration)},
            {"audioMutedNotifier", std::any(&muted)},
            {"holdNotifier", std::any(&held)},
            {"speakerNotifier", std::any(&speaker)},
            {"updateMute", std::any(std::function<void(bool)>([&](bool) { calls << "mute"; }))},
            {"updateHold", std::any(std::function<void(bool)>([&](bool) { calls << "hold"; }))},
            {"updateSpeaker", std::any(std::function<void(bool)>([&](bool) { calls << "speaker"; }))},
            {"isActiveCall", std::any(true)},
            {"isIncomingCall", std::any(true)},
            {"isOutgoingCall", std::any(true)},
            {"callState", std::any(QStringLiteral("CONFIRMED"))},
            {"acceptCall", std::any(std::function<void()>([&] { calls << "accept"; }))},
            {"declineCall", std::any(std::function<void()>([&] { calls << "decline"; }))},
            {"endCall", std::any(std::function<void()>([&] { calls << "end"; }))}};
        std::unique_ptr<QWidget> page(build({"/callScreen", good}));
        const CallScreenArguments &read = dynamic_cast<CallScreen &>(*page).arguments();
        // Addresses are compared, since an equal value in another notifier would not follow later
        // changes.
        QCOMPARE(read.durationNotifier.data(), &duration);
        QCOMPARE(read.audioMutedNotifier.data(), &muted);
        QCOMPARE(read.holdNotifier.data(), &held);
        QCOMPARE(read.speakerNotifier.data(), &speaker);
        // Each callback logs its own word, so two keys mixed up on the way to the page would show
        // as swapped entries.
        read.updateMute(true);
        read.updateHold(true);
        read.updateSpeaker(true);
        read.acceptCall();
        read.declineCall();
        read.endCall();
        QCOMPARE(calls, (QStringList{"mute", "hold", "speaker", "accept", "decline", "end"}));
        QVERIFY(read.isActiveCall && read.isIncomingCall && read.isOutgoingCall);
        QCOMPARE(read.callState, QStringLiteral("CONFIRMED"));

        // Starts from the map just accepted and spoils a single key, so the refusal can only come
        // from the key of this row.
        RouteArguments wrong = good;
        wrong[key] = std::any(3.5); // no key takes a double
        Navigator navigator;
        NavigationService::instance().attach(&navigator);
        // Declared after the navigator, so it runs before the navigator is destroyed, and also
        // when a failed check leaves the function early.
        const auto detach = qScopeGuard([] { NavigationService::instance().attach(nullptr); });
        QVERIFY_THROWS_EXCEPTION(RouteArgumentError, NavigationService::instance().pushNamed(wrong));
        // The refusal is both thrown and logged. The log is shared with other tests, so only its
        // last entry is looked at, and that entry must name the key.
        const QList<LogEntry> entries = ErrorLogService::instance().recentEntries();
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries.last().message, QStringLiteral("Route arguments refused"));
        QVERIFY(entries.last().error->contains(key));
        // Nothing was pushed, so a refused call leaves the stack as it was.
        QCOMPARE(navigator.depth(), 0);
    }

    void navigatorStackAndResults() {
        Navigator navigator;
        RecordingObserver observer;
        navigator.addObserver(&observer);

        navigator.push(named("/"));
        std::optional<std::any> loginResult;
        // Waits for the result of the login page as a caller would. The coroutine runs up to its
        // co_await at once, so the page is already on the stack in the next check. Both references
        // are parameters and not captures, because the lambda itself is gone by the time pop()
        // resumes the coroutine.
        [](Navigator &n, std::optional<std::any> &out) -> QCoro::Task<void> {
            out = co_await n.push(named("/login"));
        }(navigator, loginResult);
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(qobject_cast<QLabel *>(navigator.currentWidget())->text(), QStringLiteral("/login"));

        // The value given to pop() becomes the result of the awaited push. It is there as soon as
        // pop() returns, without a turn of the event loop.
        QVERIFY(navigator.pop(std::any(QStringLiteral("signed in"))));
        QVERIFY(loginResult.has_value());
        QCOMPARE(std::any_cast<QString>(*loginResult), QStringLiteral("signed in"));
        // With only "/" left, pop() returns false, keeps the route and tells the observer nothing:
        // the list below holds a single pop.
        QVERIFY(!navigator.pop()); // the last route stays

        // This route has no name, so the events call it "PageRoute".
        navigator.pushReplacement(std::make_shared<Route>([] { return new QLabel; }));
        navigator.push(named("/a"));
        navigator.push(named("/b"));
        // The predicate marks a route to stop at. As it returns false for all of them, the three
        // routes below the new one go and the depth falls to 1.
        navigator.pushAndRemoveUntil(named("/home"), [](const Route &) { return false; });
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.topRoute()->name(), QStringLiteral("/home"));

        // The order is part of the contract: /home is pushed while /b is still on top, and only
        // then do the old routes go, from the top down. A removal names the route beneath it, so
        // the last one reports null.
        QCOMPARE(observer.events, (QStringList{
                                      "push / from null",
                                      "push /login from /",
                                      "pop /login revealed /",
                                      "replace / with PageRoute",
                                      "push /a from PageRoute",
                                      "push /b from /a",
                                      "push /home from /b",
                                      "remove /b above /a",
                                      "remove /a above PageRoute",
                                      "remove PageRoute above null",
                                  }));
    }

    void pushNamedNeedsANavigator() {
        // Clears what an earlier test may have attached, as the service is shared. Without a
        // navigator the call returns an empty optional and does not throw.
        NavigationService::instance().attach(nullptr);
        QVERIFY(!NavigationService::instance().pushNamed({{"call", std::any(1)}}).has_value());

        Navigator navigator;
        NavigationService::instance().attach(&navigator);
        // The caller gives only the arguments; the page that opens is the call screen.
        QVERIFY(NavigationService::instance().pushNamed({{"call", std::any(1)}}).has_value());
        QCOMPARE(navigator.currentWidget()->objectName(), QStringLiteral("CallScreen"));
    }

private:
    // A member, so the folder with the preferences file exists until the last test has run and is
    // removed with the test object.
    QTemporaryDir preferencesDir_;
};

QTEST_MAIN(RoutesTest)
#include "test_routes.moc"
