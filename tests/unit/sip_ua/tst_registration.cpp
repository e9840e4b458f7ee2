/*
 * Drives a whole phone against a local scripted registrar and checks how it keeps its registration
 * alive. The first test scripts the answers, waits for the reported states, and then reads the
 * requests the registrar recorded to prove that refreshes and retries stayed on one connection.
 * The second drops the connection and asks for a registration by hand. Timers are shortened so
 * that refresh, retry and timeout happen within a test, and the waiting macros run the event loop
 * that both sides need.
 */
#include "scripted_registrar.h"
#include "sip_phone.h"
#include "support/test_metatypes.h"

#include <QTest>

// Lets a list of answers be a column of test data; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<kivora::sip::testing::ScriptedRegistrar::Answer>)

namespace kivora::sip::testing {
using namespace std::chrono_literals;
using Answer = ScriptedRegistrar::Answer;

// Keeping the contact registered against a registrar that answers as each test scripts: refreshes,
// refused and unanswered ones, and the rule that none of them touches the running stack.
class RegistrationTest : public QObject {
    Q_OBJECT
private:
    // The one-second expiry makes a refresh fall due during the test, and the 200 ms retry delay
    // keeps recovery after a failure short.
    static UaSettings settingsFor(const ScriptedRegistrar &registrar) {
        UaSettings settings;
        settings.uri = QStringLiteral("sip:1001@127.0.0.1");
        settings.password = QStringLiteral("secret");
        settings.webSocketUrl = registrar.url();
        settings.registerExpires = 1s;
        settings.registerRetryDelay = 200ms;
        settings.timerT1 = 10ms; // an unanswered REGISTER times out after 640 ms
        settings.reconnectInitialDelay = 50ms;
        settings.reconnectMaximumDelay = 100ms;
        return settings;
    }

    static QList<RegistrationState> states(const RecordingListener &events) {
        QList<RegistrationState> seen;
        for (const auto &event : events.registration)
            seen << event.state;
        return seen;
    }

private Q_SLOTS:
    void refreshRunsOnTheRunningStack_data() {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QList<RegistrationState>>("reported");
        QTest::addColumn<int>("failure");
        const auto registered = RegistrationState::Registered;
        const auto failed = RegistrationState::RegistrationFailed;
        QTest::newRow("refresh answered")
            << QList<Answer>{Answer::Ok, Answer::Ok} << QList<RegistrationState>{registered, registered} << 0;
        // The script covers only two requests; the third, sent as the retry, is expected to be
        // accepted.
        QTest::newRow("refresh refused, then answered")
            << QList<Answer>{Answer::Ok, Answer::ServerError}
            << QList<RegistrationState>{registered, failed, registered} << 500;
        // Silence is reported as 408 once 64 times the 10 ms T1 has passed.
        QTest::newRow("refresh unanswered, then answered")
            << QList<Answer>{Answer::Ok, Answer::Silence} << QList<RegistrationState>{registered, failed, registered}
            << 408;
    }

    void refreshRunsOnTheRunningStack() {
        QFETCH(QList<Answer>, answers);
        QFETCH(QList<RegistrationState>, reported);
        QFETCH(int, failure);
        ScriptedRegistrar registrar;
        QVERIFY(registrar.listen());
        registrar.script(answers);
        SipPhone phone(QStringLiteral("1001"));
        phone.agent->start(settingsFor(registrar));

        // Further refreshes may already have added events by the time this is checked, so at least
        // the expected number is awaited and only that many are compared below.
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registration.size() >= reported.size(), 5000);
        QCOMPARE(states(phone.events).mid(0, reported.size()), reported);
        // The failure is the second event in each row that has one, after the initial success.
        if (failure)
            QCOMPARE(phone.events.registration.at(1).statusCode, failure);
        QTRY_VERIFY(phone.agent->isRegistered());

        // One connection throughout, one registration: same Call-ID, CSeq counting up.
        QCOMPARE(registrar.connectionsAccepted(), 1);
        for (const auto &event : phone.events.transport)
            QVERIFY(event.state != TransportState::Disconnected);
        const auto &first = registrar.registers.front().first;
        // Starting from 0 also demands that the first REGISTER has a number above zero.
        std::uint32_t cseq = 0;
        for (const auto &[request, answer] : registrar.registers) {
            QCOMPARE(request.callId(), first.callId());
            QVERIFY(request.cseq()->number > cseq);
            cseq = request.cseq()->number;
            // RFC 5626: the instance's one flow.
            QVERIFY(request.headerValue(HeaderId::Supported)->find("outbound") != std::string_view::npos);
            QVERIFY(request.headerValue(HeaderId::Contact)->find("reg-id=1") != std::string_view::npos);
        }
    }

    // A registration asked for while the connection is down (a Retry, the registration tick)
    // reconnects at once instead of waiting out the reconnection's back-off.
    void registeringWhileDisconnectedReconnectsAtOnce() {
        ScriptedRegistrar registrar;
        QVERIFY(registrar.listen());
        // A long grant keeps ordinary refreshes out of this test, so that the second registration
        // comes from the explicit request.
        registrar.grantedExpiry = 60s;
        SipPhone phone(QStringLiteral("1001"));
        UaSettings settings = settingsFor(registrar);
        settings.registerExpires = 60s;
        // The back-off is far longer than the 5 s waits below, so waiting it out would fail the
        // test.
        settings.reconnectInitialDelay = 30s;
        settings.reconnectMaximumDelay = 30s;
        phone.agent->start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(phone.agent->isRegistered(), 5000);

        registrar.dropConnections();
        // The loss has to be noticed first; otherwise the request would be made while the phone
        // still counts as connected.
        QTRY_VERIFY_WITH_TIMEOUT(!phone.agent->isConnected(), 5000);
        phone.agent->registerAccount();
        QTRY_VERIFY_WITH_TIMEOUT(phone.agent->isRegistered(), 5000);
        // One connection from the start and one from the request.
        QCOMPARE(registrar.connectionsAccepted(), 2);
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::RegistrationTest)
#include "tst_registration.moc"
