#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "edge_topology.h"
#include "integration/media/media_test_support.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include <QtTest>

using edge_test::AgentSide;
using edge_test::BaresipPhone;
using media_test::ToneProbe;
namespace sip = kivora::sip;

Q_DECLARE_METATYPE(sip::CallDirection)

// A dual-stack edge (run_dual_stack.sh): the agent's machine, rtpengine and Kamailio have IPv4
// and IPv6 (global and link-local) on a real interface, the phone has IPv4 only. Calls in both
// directions must reach the phone over IPv4 and carry audio both ways.
class EdgeDualStackTest : public QObject {
    Q_OBJECT

private:
    static constexpr double kPhoneHz = 660;

    edge_test::EdgeTopology edge_;
    AgentSide agent_;
    BaresipPhone phone_;

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("KIVORA_EDGE_DUAL_STACK"))
            QSKIP("no network namespace with a dual-stack interface here");
        // Candidates from the real interface, as on an agent's machine.
        kivora::media::MediaEngineOptions options = media_test::isolatedOptions(false);
        options.loopbackCandidatesOnly = false;
        MediaEngineProvider::configure(options);
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::installFakeWakeLock();
        QVERIFY(edge_.start({QStringLiteral("10.77.0.1"), QStringLiteral("fd77::1")}));
        QVERIFY2(agent_.registerAccount(edge_), qPrintable(edge_.logs()));
        if (!phone_.start(
                {QStringLiteral("1003"), edge_.phoneRegistrar(), QStringLiteral("10.77.0.2"), int(kPhoneHz), {}, true}))
            qInfo("%s\n--- baresip\n%s", qPrintable(edge_.logs()), qPrintable(phone_.log()));
        QVERIFY(phone_.isRegistered());
    }

    void callUsesIpv4TowardThePhone_data() {
        QTest::addColumn<sip::CallDirection>("direction");
        QTest::newRow("to the phone") << sip::CallDirection::Outgoing;
        QTest::newRow("from the phone") << sip::CallDirection::Incoming;
    }

    void callUsesIpv4TowardThePhone() {
        QFETCH(sip::CallDirection, direction);
        SipUaService &service = SipServiceFactory::desktopService();
        agent_.forgetCall();
        phone_.clearEvents();
        if (direction == sip::CallDirection::Outgoing)
            server_test::await(service.makeCall(phone_.user()));
        else
            QVERIFY(phone_.command(QStringLiteral("dial"), QStringLiteral("sip:1001@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(agent_.call && (agent_.call->isEstablished() || agent_.call->isEnded()), 10000);
        QVERIFY2(agent_.call->isEstablished(), qPrintable(agent_.call->endCause()));
        QTRY_VERIFY_WITH_TIMEOUT(phone_.sawEvent(QStringLiteral("CALL_ESTABLISHED")), 5000);
        QCOMPARE(phone_.mediaAddressFamilies(), QStringList{QStringLiteral("IP4")});

        kivora::media::PeerConnection *leg = service.livePeerConnection();
        QVERIFY(leg && leg->remoteTrack());
        ToneProbe agentHears;
        leg->remoteTrack()->addSink(&agentHears);
        auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&agentHears); });
        QTRY_VERIFY2_WITH_TIMEOUT(
            agentHears.hears(kPhoneHz),
            qPrintable(QStringLiteral("agent hears %1 Hz at %2").arg(agentHears.frequency()).arg(agentHears.rms())),
            8000);
        phone_.markReceived();
        QTRY_VERIFY2_WITH_TIMEOUT(
            phone_.receivesAudio(),
            qPrintable(QStringLiteral("the phone received %1 RTP packets").arg(phone_.receivedPackets())), 12000);

        server_test::await(service.endCall());
        QTRY_VERIFY_WITH_TIMEOUT(phone_.sawEvent(QStringLiteral("CALL_CLOSED")), 5000);
    }

    void cleanup() {
        if (QTest::currentTestFailed())
            qInfo("%s\n--- baresip\n%s", qPrintable(edge_.logs()), qPrintable(phone_.log()));
        if (agent_.call && !agent_.call->isEnded())
            agent_.call->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!agent_.call || agent_.call->isEnded(), 3000);
    }

    void cleanupTestCase() {
        phone_.stop();
        if (SipServiceFactory::desktopService().isRegistered())
            agent_.unregister();
    }
};

QTEST_GUILESS_MAIN(EdgeDualStackTest)
#include "test_edge_dual_stack.moc"
