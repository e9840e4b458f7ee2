/*
 * Checks how one phone's registration with Kamailio starts, is refreshed, fails and ends, mostly
 * on a server shared by the class. Each test takes the phone's settings or its plain start(),
 * changes at most what it is about, and then reads the recorded registration events. Settings must
 * be changed before the agent starts, which is why those tests call agent->start() themselves.
 */
#include "kamailio_server.h"
#include "sip_phone.h"

#include <QTest>

namespace kivora::sip::testing {

class KamailioRegistrationTest : public QObject {
    Q_OBJECT
private:
    KamailioServer m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void registersAndUnregisters_data() {
        QTest::addColumn<bool>("secure");
        QTest::newRow("ws") << false;
        QTest::newRow("wss") << true;
    }

    void registersAndUnregisters() {
        QFETCH(bool, secure);
        SipPhone phone(QStringLiteral("1001"));
        phone.start(m_server, secure);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);
        QVERIFY(phone.agent->isRegistered());
        // Connected is the latest transport event, so the registration went over a connection that
        // is still up.
        QCOMPARE(phone.events.transport.last().state, TransportState::Connected);
        QCOMPARE(phone.events.registration.last().statusCode, 200);

        phone.agent->unregisterAccount();
        // Waits for this state in particular, because the latest event is still the earlier
        // Registered until the server answers.
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.registration.last().state, RegistrationState::Unregistered, 5000);
        QCOMPARE(phone.events.registration.last().statusCode, 200);
        QVERIFY(!phone.agent->isRegistered());
        QVERIFY(phone.agent->isConnected()); // the transport stays up
    }

    void registersWithSha256Digest() {
        // The digest algorithm is chosen when a server starts, so this test needs one of its own
        // instead of the shared one.
        KamailioServer sha256Server;
        QVERIFY(sha256Server.start(KamailioServer::Certificate::Valid, QStringLiteral("SHA-256")));
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        a.start(sha256Server);
        b.start(sha256Server);
        QTRY_VERIFY_WITH_TIMEOUT(a.events.registered() && b.events.registered(), 5000);
        // INVITEs are challenged the same way (407).
        const CallPtr call = a.agent->call(QStringLiteral("1002"), a.stream);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(b.events.lastIncoming() != nullptr, 5000);
    }

    void refreshesBeforeExpiry() {
        SipPhone phone(QStringLiteral("1002"));
        auto settings = phone.settings(m_server, false);
        // Half of 2 s puts a refresh about every second, so the three events awaited below take
        // roughly 2 s of the 5 allowed.
        settings.registerExpires = std::chrono::seconds(2);
        phone.agent->start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);
        // Refreshed half way through the two seconds, twice, without a lapse in between.
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registration.size() >= 3, 5000);
        // Looks through the whole history, since a lapse followed by a quick recovery would not
        // show in the last event.
        for (const auto &event : phone.events.registration)
            QCOMPARE(event.state, RegistrationState::Registered);
    }

    void raisesExpiryAfterIntervalTooBrief() {
        SipPhone phone(QStringLiteral("1004"));
        auto settings = phone.settings(m_server, false);
        settings.registerExpires = std::chrono::seconds(1); // below the registrar's minimum of 2
        phone.agent->start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);
        // Being the first event, Registered also shows that the refusal of the 1 s expiry was
        // handled inside the agent and not reported as a failure.
        QCOMPARE(phone.events.registration.first().state, RegistrationState::Registered);
    }

    void wrongPasswordFailsWithCauseAndStopsRetrying() {
        SipPhone phone(QStringLiteral("1003"));
        auto settings = phone.settings(m_server, false);
        settings.password = QStringLiteral("not-the-password");
        phone.agent->start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(!phone.events.registration.isEmpty(), 5000);
        const auto failure = phone.events.registration.last();
        QCOMPARE(failure.state, RegistrationState::RegistrationFailed);
        // The first 401 is the ordinary digest challenge and is not reported; this one answers the
        // request that carried the wrong credentials.
        QCOMPARE(failure.statusCode, 401);
        QVERIFY2(failure.cause.contains(QLatin1String("401")), qPrintable(failure.cause));
        // No further attempts with credentials the server refuses.
        QTest::qWait(300);
        // The single event is the failure itself: a further attempt would have added another one
        // during the pause.
        QCOMPARE(phone.events.registration.size(), 1);
        QVERIFY(!phone.agent->isRegistered());
    }

    void unknownUserIsForbidden() {
        SipPhone phone(QStringLiteral("9999"));
        phone.start(m_server);
        QTRY_VERIFY_WITH_TIMEOUT(!phone.events.registration.isEmpty(), 5000);
        QCOMPARE(phone.events.registration.last().state, RegistrationState::RegistrationFailed);
        // An account the server does not know gets 403, which tells it apart from the 401 of a
        // wrong password.
        QCOMPARE(phone.events.registration.last().statusCode, 403);
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::KamailioRegistrationTest)
#include "tst_kamailio_registration.moc"
