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
namespace sip = kivora::sip;

// A dual-stack edge (run_dual_stack.sh): the agent's machine, rtpengine and Kamailio have IPv4
// and IPv6 (global and link-local) on one real interface, which may have a name libnice skips;
// the phone has IPv4 only. Calls in both directions must reach the phone over IPv4 and carry
// audio both ways.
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
        agent_.connectCall(phone_, direction);
        RETURN_IF_FAILED();
        QCOMPARE(phone_.mediaAddressFamilies(), QStringList{QStringLiteral("IP4")});
        agent_.expectHears(kPhoneHz);
        RETURN_IF_FAILED();
        AgentSide::expectPhoneReceives(phone_);

        server_test::await(SipServiceFactory::desktopService().endCall());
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
        agent_.unregister();
    }
};

QTEST_GUILESS_MAIN(EdgeDualStackTest)
#include "test_edge_dual_stack.moc"
