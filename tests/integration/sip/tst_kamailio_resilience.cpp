#include "kamailio_server.h"
#include "sip_phone.h"

#include <QTest>

using namespace kivora::sip;
using namespace kivora::sip::testing;

// Losing the server, getting it back, and servers whose certificate must not be trusted.
class KamailioResilienceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reconnectsAndRegistersAgainAfterRestart() {
        KamailioServer server;
        QVERIFY(server.start());
        SipPhone phone(QStringLiteral("1001"));
        phone.start(server, true);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);
        const CallPtr call = phone.agent->call(QStringLiteral("1004"), phone.stream);
        QVERIFY(call);

        server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.transport.last().state, TransportState::Disconnected, 5000);
        QVERIFY(!phone.events.transport.last().cause.isEmpty());
        QVERIFY(!phone.agent->isRegistered());
        QVERIFY(call->isEnded());
        QVERIFY(!phone.agent->call(QStringLiteral("1002"), phone.stream));

        const int registrations = phone.events.registration.size();
        QVERIFY(server.restart());
        // The test back-off is 100-400 ms; the real one is 2-30 s.
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registration.size() > registrations && phone.events.registered(), 5000);
        QVERIFY(phone.agent->isRegistered());
        QCOMPARE(phone.events.transport.last().state, TransportState::Connected);
    }

    void silentServerIsNoticedByKeepAlive() {
        KamailioServer server;
        QVERIFY(server.start());
        SipPhone phone(QStringLiteral("1001"));
        auto settings = phone.settings(server, false);
        settings.keepAliveInterval = std::chrono::milliseconds(150);
        settings.connectTimeout = std::chrono::milliseconds(300);
        phone.agent->start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);

        server.pause();
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.transport.last().state, TransportState::Disconnected, 3000);
        QCOMPARE(phone.events.transport.last().cause, QStringLiteral("Keep-alive timed out"));
        // Reconnecting to the frozen server: TCP is accepted, the handshake never answered.
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.transport.last().cause, QStringLiteral("Connection timed out"), 3000);
        const int registrations = phone.events.registration.size();
        server.resume();
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registration.size() > registrations && phone.events.registered(), 5000);

        // The fresh registration is the one calls reach.
        SipPhone caller(QStringLiteral("1002"));
        caller.start(server);
        QTRY_VERIFY_WITH_TIMEOUT(caller.events.registered(), 5000);
        QVERIFY(caller.agent->call(QStringLiteral("1001"), caller.stream));
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.lastIncoming() != nullptr, 5000);
    }

    void refusesUntrustedCertificates_data() {
        QTest::addColumn<KamailioServer::Certificate>("certificate");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QString>("cause");
        QTest::newRow("unknown CA") << KamailioServer::Certificate::UnknownCa << true << QStringLiteral("issuer");
        QTest::newRow("expired") << KamailioServer::Certificate::Expired << true << QStringLiteral("expired");
        QTest::newRow("other host") << KamailioServer::Certificate::OtherHost << true << QStringLiteral("host name");
        QTest::newRow("test CA not configured")
            << KamailioServer::Certificate::Valid << false << QStringLiteral("issuer");
    }

    void refusesUntrustedCertificates() {
        QFETCH(KamailioServer::Certificate, certificate);
        QFETCH(bool, trustTestCa);
        QFETCH(QString, cause);
        KamailioServer server;
        QVERIFY(server.start(certificate));
        SipPhone phone(QStringLiteral("1001"));
        auto settings = phone.settings(server, true);
        if (!trustTestCa)
            settings.extraCaFile.clear();
        phone.agent->start(settings);

        QTRY_VERIFY_WITH_TIMEOUT(!phone.events.transport.isEmpty() &&
                                     phone.events.transport.last().state == TransportState::Disconnected,
                                 5000);
        const QString reported = phone.events.transport.last().cause;
        QVERIFY2(reported.startsWith(QLatin1String("TLS certificate rejected")), qPrintable(reported));
        QVERIFY2(reported.contains(cause, Qt::CaseInsensitive), qPrintable(reported));
        for (const auto &event : phone.events.transport)
            QVERIFY(event.state != TransportState::Connected);
        QVERIFY(phone.events.registration.isEmpty());
    }
};

QTEST_GUILESS_MAIN(KamailioResilienceTest)
#include "tst_kamailio_resilience.moc"
