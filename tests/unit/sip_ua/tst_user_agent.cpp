/*
 * Drives a user agent through the SipPhone fixture with no SIP server behind it: an account it
 * cannot use, a WebSocket port where nobody listens, dial strings turned into SIP URIs, and a
 * listener removed in the middle of a notification. Each test builds its own phone, starts the
 * agent with the settings from unreachable(), changed where the case needs it, and reads the
 * outcome from the recorded events or the agent itself. Retries run in real time, so the tests
 * turn the event loop and keep the delays short.
 */
#include "fake_media.h"
#include "sip_phone.h"

#include <QTcpServer>
#include <QTest>

namespace kivora::sip::testing {

// The user agent where no SIP server is needed: settings, targets, an unreachable server and
// listener bookkeeping.
class UserAgentTest : public QObject {
    Q_OBJECT
private:
    static UaSettings unreachable() {
        // A port that was free a moment ago: nothing listens there.
        QTcpServer probe;
        // Port 0 lets the system pick a free port, so no fixed number can clash with another
        // program.
        probe.listen(QHostAddress::LocalHost, 0);
        // Read before close(), since a server that no longer listens reports port 0.
        const quint16 port = probe.serverPort();
        probe.close();
        UaSettings settings;
        settings.uri = QStringLiteral("sip:1001@pbx.example.com:5070");
        settings.password = QStringLiteral("secret");
        settings.webSocketUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
        // Short enough for two attempts within QTRY_VERIFY's limit, and for the 250 ms wait after
        // stop() to cover two of the longest delays.
        settings.reconnectInitialDelay = std::chrono::milliseconds(50);
        settings.reconnectMaximumDelay = std::chrono::milliseconds(100);
        return settings;
    }

private Q_SLOTS:
    void invalidAccountFailsRegistration() {
        SipPhone phone(QStringLiteral("1001"));
        auto settings = unreachable();
        settings.uri = QStringLiteral("not a uri");
        phone.agent->start(settings);
        // The event loop has not turned since start(), so the failure has to be reported from
        // within start() itself.
        QCOMPARE(phone.events.registration.size(), 1);
        QCOMPARE(phone.events.registration.first().state, RegistrationState::RegistrationFailed);
        QVERIFY(phone.events.registration.first().cause.contains(QLatin1String("not a uri")));
        QVERIFY(!phone.agent->isStarted());
    }

    void unreachableServerIsReportedAndRetried() {
        SipPhone phone(QStringLiteral("1001"));
        phone.agent->start(unreachable());
        QCOMPARE(phone.events.transport.first().state, TransportState::Connecting);
        QTRY_VERIFY(phone.events.transport.size() >= 4); // connecting, down, connecting, down
        QCOMPARE(phone.events.transport.at(1).state, TransportState::Disconnected);
        QVERIFY(!phone.events.transport.at(1).cause.isEmpty());
        QCOMPARE(phone.events.transport.at(2).state, TransportState::Connecting);
        QVERIFY(phone.events.registration.isEmpty());
        QVERIFY(!phone.agent->isRegistered());

        // Without a connection the call is refused at once, and lastError() holds the reason.
        QVERIFY(!phone.agent->call(QStringLiteral("1002"), phone.stream));
        QCOMPARE(phone.agent->lastError(), QStringLiteral("Not connected"));

        phone.agent->stop();
        const int events = phone.events.transport.size();
        QTest::qWait(250); // no more attempts once stopped
        QCOMPARE(phone.events.transport.size(), events);
    }

    void targetsBecomeUrisOfTheAccountDomain_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("uri");
        QTest::newRow("extension") << QStringLiteral("1002") << QStringLiteral("sip:1002@pbx.example.com:5070");
        // Blanks, brackets, dashes and dots go, the leading plus stays.
        QTest::newRow("phone number") << QStringLiteral(" +49 (30) 123-45.67 ")
                                      << QStringLiteral("sip:+49301234567@pbx.example.com:5070");
        QTest::newRow("user@host") << QStringLiteral("bob@other.example") << QStringLiteral("sip:bob@other.example");
        QTest::newRow("sip uri kept") << QStringLiteral("sip:carol@x.example;transport=ws")
                                      << QStringLiteral("sip:carol@x.example;transport=ws");
        QTest::newRow("empty") << QStringLiteral("  ") << QString();
        QTest::newRow("spaces inside a name") << QStringLiteral("a b") << QString();
    }

    void targetsBecomeUrisOfTheAccountDomain() {
        QFETCH(QString, target);
        QFETCH(QString, uri);
        SipPhone phone(QStringLiteral("1001"));
        phone.agent->start(unreachable());
        QCOMPARE(phone.agent->normalizeTarget(target), uri);
    }

    void listenerRemovedDuringAnEventIsNotCalled() {
        SipPhone phone(QStringLiteral("1001"));
        RecordingListener late;
        struct Remover : UserAgentListener {
            UserAgent *agent = nullptr;
            UserAgentListener *victim = nullptr;
            void transportStateChanged(const TransportStateEvent &) override { agent->removeListener(victim); }
        } remover;
        remover.agent = phone.agent.get();
        remover.victim = &late;
        // Registered ahead of late, so the first transport event takes late out before its turn.
        // One removal has to be enough although late is added twice.
        phone.agent->addListener(&remover);
        phone.agent->addListener(&late);
        phone.agent->addListener(&late); // added once only
        phone.agent->start(unreachable());
        QTRY_VERIFY(phone.events.transport.size() >= 2);
        QVERIFY(late.transport.isEmpty());
        // The remover is destroyed before phone, which was declared first, so the agent must let
        // go of it here.
        phone.agent->removeListener(&remover);
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::UserAgentTest)
#include "tst_user_agent.moc"
