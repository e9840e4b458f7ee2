/*
 * Exercises two process-wide hubs that pass requests on as Qt signals: one for dialling, one for
 * listening in on a call. A spy or lambda is connected first, then the hub is called and the
 * delivered signals are compared. The listen-in hub also holds a state, and its phase decides
 * which requests go out, so tests set that state before they attach a spy. That state outlives a
 * single test and is therefore reset before each one.
 */
#include "core/services/dialpad_service.h"
#include "core/services/spy_call_service.h"

#include <QSignalSpy>
#include <QtTest>

// Lets QVariant hold the phase, which the data columns and QFETCH below need.
Q_DECLARE_METATYPE(SpyPhase)

namespace {

// The key is built from the same caller and extension as the target, so the default line gives
// 0551234567|1002|3. Another line gives a target that compares as different.
SpyTarget target(const QString &line = QStringLiteral("3")) {
    return {QStringLiteral("0551234567"), QStringLiteral("1002"), QStringLiteral("inbound"),
            SpyCallService::buildChannelKey(QStringLiteral("0551234567"), QStringLiteral("1002"), line)};
}

} // namespace

// The dial-pad and listen-in hubs: what reaches their listeners and when requests are dropped.
class HubsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a phase set by one row can't decide
    // what the next one sees.
    void init() { spyCallService().reset(); }

    void dialpadDeliversNumbersToCurrentListeners() {
        DialpadService &hub = dialpadService();
        // Sent before the spy exists; the count of 2 further down shows that the hub doesn't
        // replay it.
        hub.setNumber(QStringLiteral("lost: nobody listens yet"));
        QSignalSpy numbers(&hub, &DialpadService::numberRequested);
        hub.setNumber(QStringLiteral("+966 55 123 4567"));
        // Clearing travels over the same signal as a number, with an empty string, so listeners
        // need no second connection.
        hub.clearNumber();
        QCOMPARE(numbers.count(), 2);
        QCOMPARE(numbers.at(0).first().toString(), QStringLiteral("+966 55 123 4567"));
        QCOMPARE(numbers.at(1).first().toString(), QString());

        // A call asked for carries its own name; nothing is left behind on the hub for the next one.
        std::optional<QString> requestedName;
        QString requestedNumber;
        // Declared after the strings the lambda refers to, so it is destroyed first and takes the
        // connection with it.
        QObject context;
        connect(&hub, &DialpadService::callRequested, &context,
                [&](const QString &number, const std::optional<QString> &name) {
                    requestedNumber = number;
                    requestedName = name;
                });
        // Delivery is synchronous: the comparisons follow without a pass of the event loop.
        hub.requestCall(QStringLiteral("01001234567"), QStringLiteral("Amira Haddad"));
        QCOMPARE(requestedNumber, QStringLiteral("01001234567"));
        QCOMPARE(requestedName, std::optional<QString>(QStringLiteral("Amira Haddad")));
    }

    void startIsOnlyRequestedWhileIdle_data() {
        QTest::addColumn<SpyPhase>("phase");
        QTest::addColumn<bool>("startSent");
        QTest::addColumn<bool>("stopSent");
        QTest::newRow("idle") << SpyPhase::idle << true << false;
        QTest::newRow("dialing") << SpyPhase::dialing << false << true;
        QTest::newRow("armed") << SpyPhase::armed << false << true;
        QTest::newRow("delivering") << SpyPhase::delivering << false << true;
        QTest::newRow("active") << SpyPhase::active << false << true;
    }
    void startIsOnlyRequestedWhileIdle() {
        QFETCH(SpyPhase, phase);
        QFETCH(bool, startSent);
        QFETCH(bool, stopSent);
        SpyCallService &hub = spyCallService();
        hub.updateState({phase, target(), 0});
        QSignalSpy events(&hub, &SpyCallService::eventRaised);
        hub.requestStart(target(QStringLiteral("9")));
        // In the idle row the start before it has not moved the phase, so this stop still finds
        // the hub idle and is dropped.
        hub.requestStop();
        QList<SpyEventType> types;
        for (const auto &event : events)
            types << event.first().value<SpyCallEvent>().type;
        QCOMPARE(types.contains(SpyEventType::start), startSent);
        QCOMPARE(types.contains(SpyEventType::stopRequested), stopSent);
        if (startSent)
            QCOMPARE(events.first().first().value<SpyCallEvent>().target,
                     std::optional<SpyTarget>(target(QStringLiteral("9"))));
        // Requests never move the phase themselves.
        QCOMPARE(hub.state().phase, phase);
    }

    // The hub remembers no pending start: until updateState reports another phase it stays idle,
    // and two equal requests give two events.
    void secondStartBeforeThePanelMovesStillGoesOut() {
        QSignalSpy events(&spyCallService(), &SpyCallService::eventRaised);
        spyCallService().requestStart(target());
        spyCallService().requestStart(target());
        QCOMPARE(events.count(), 2);
    }

    void channelsDecideWhenTheListenInStops_data() {
        QTest::addColumn<SpyPhase>("phase");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("stopSent");
        const QString own = target().channelKey;
        QTest::newRow("call gone") << SpyPhase::active << QStringList{QStringLiteral("x|y|1")} << true;
        // An empty list counts as the call being gone, and this applies while armed as well as
        // while active.
        QTest::newRow("no calls at all") << SpyPhase::armed << QStringList{} << true;
        QTest::newRow("call still there") << SpyPhase::active << QStringList{QStringLiteral("x|y|1"), own} << false;
        // The key is missing here too, but with nothing being listened to there is nothing to
        // stop.
        QTest::newRow("idle") << SpyPhase::idle << QStringList{} << false;
    }
    void channelsDecideWhenTheListenInStops() {
        QFETCH(SpyPhase, phase);
        QFETCH(QStringList, keys);
        QFETCH(bool, stopSent);
        spyCallService().updateState({phase, target(), 0});
        QSignalSpy events(&spyCallService(), &SpyCallService::eventRaised);
        spyCallService().notifyChannels(keys);
        QCOMPARE(events.count(), stopSent ? 1 : 0);
    }

    void stateChangesArePublished() {
        QSignalSpy states(&spyCallService(), &SpyCallService::stateChanged);
        spyCallService().updateState({SpyPhase::armed, target(), 8});
        // A reset is published like any other change, with a default state as its value.
        spyCallService().reset();
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0).first().value<SpyState>().countdown, 8);
        QCOMPARE(states.at(1).first().value<SpyState>(), SpyState{});
    }

    void channelKeys() {
        QCOMPARE(SpyCallService::buildChannelKey(QStringLiteral("055"), QStringLiteral("1002"), QStringLiteral("4")),
                 QStringLiteral("055|1002|4"));
        // A missing part leaves its place empty but keeps the separator, so the other parts stay
        // in position.
        QCOMPARE(SpyCallService::buildChannelKey(QStringLiteral("055"), QStringLiteral("1002"), std::nullopt),
                 QStringLiteral("055|1002|"));
        QCOMPARE(SpyCallService::buildChannelKey(std::nullopt, std::nullopt, std::nullopt), QStringLiteral("||"));
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(HubsTest)
#include "test_hubs.moc"
