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

namespace {

enum class Phone { Opus, PcmuOnly };

const QString kPhoneAddress = QStringLiteral("127.0.0.2");

} // namespace

Q_DECLARE_METATYPE(Phone)

// Calls between the agent (WebRTC over Kamailio's WebSocket) and ordinary SIP phones (baresip over
// UDP, plain RTP) through Kamailio and rtpengine: audio both ways, DTMF, hold and resume from
// either side. What the agent hears is checked on what our media engine decodes (the phone's
// tone), what the phone hears on its own RTP statistics.
class EdgeCallsTest : public QObject {
    Q_OBJECT

private:
    edge_test::EdgeTopology edge_;
    AgentSide agent_;
    BaresipPhone opusPhone_;
    BaresipPhone pcmuPhone_;

    BaresipPhone &phone(Phone which) { return which == Phone::Opus ? opusPhone_ : pcmuPhone_; }
    static double toneOf(Phone which) { return which == Phone::Opus ? 660 : 550; }

    void expectAudioBothWays(BaresipPhone &phone, double phoneHz) {
        agent_.expectHears(phoneHz);
        RETURN_IF_FAILED();
        AgentSide::expectPhoneReceives(phone);
    }

    void startPhone(BaresipPhone &phone, const BaresipPhone::Options &options) {
        if (!phone.start(options))
            qInfo("%s\n--- baresip %s\n%s", qPrintable(edge_.logs()), qPrintable(options.user),
                  qPrintable(phone.log()));
        QVERIFY(phone.isRegistered());
    }

    void hangUpFrom(BaresipPhone &phone, sip::CallDirection direction) {
        // Whoever did not place the call ends it, so both kinds of BYE pass the relay.
        if (direction == sip::CallDirection::Outgoing)
            QVERIFY(phone.command(QStringLiteral("hangup")));
        else
            server_test::await(SipServiceFactory::desktopService().endCall());
        QTRY_VERIFY_WITH_TIMEOUT(agent_.states.contains(sip::CallState::Ended), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(phone.sawEvent(QStringLiteral("CALL_CLOSED")), 5000);
    }

private Q_SLOTS:
    void initTestCase() {
        MediaEngineProvider::configure(media_test::isolatedOptions(false));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::installFakeWakeLock();
        QVERIFY(edge_.start({}));
        QVERIFY2(agent_.registerAccount(edge_), qPrintable(edge_.logs()));
        // Two phones: one with everything baresip has (Opus first, with its stereo parameters), one
        // that only speaks PCMU, which our offer carries as well. They live on an address of their
        // own: Kamailio takes every port of its own address for itself.
        startPhone(opusPhone_,
                   {QStringLiteral("1003"), edge_.phoneRegistrar(), kPhoneAddress, int(toneOf(Phone::Opus)), {}, true});
        startPhone(pcmuPhone_, {QStringLiteral("1004"), edge_.phoneRegistrar(), kPhoneAddress,
                                int(toneOf(Phone::PcmuOnly)), QStringLiteral("PCMU/8000/1"), true});
    }

    void callCarriesAudioAndDigits_data() {
        QTest::addColumn<sip::CallDirection>("direction");
        QTest::addColumn<Phone>("which");
        QTest::newRow("to a phone") << sip::CallDirection::Outgoing << Phone::Opus;
        QTest::newRow("from a phone") << sip::CallDirection::Incoming << Phone::Opus;
        QTest::newRow("to a PCMU-only phone") << sip::CallDirection::Outgoing << Phone::PcmuOnly;
        QTest::newRow("from a PCMU-only phone") << sip::CallDirection::Incoming << Phone::PcmuOnly;
    }

    void callCarriesAudioAndDigits() {
        QFETCH(sip::CallDirection, direction);
        QFETCH(Phone, which);
        BaresipPhone &far = phone(which);
        agent_.connectCall(far, direction);
        RETURN_IF_FAILED();
        expectAudioBothWays(far, toneOf(which));
        RETURN_IF_FAILED();

        for (const QChar digit : QStringLiteral("5#"))
            QVERIFY(agent_.call->sendDtmf(digit));
        QTRY_COMPARE_WITH_TIMEOUT(far.receivedDigits(), QStringLiteral("5#"), 5000);

        hangUpFrom(far, direction);
    }

    // We hold and resume; the call carries audio both ways again afterwards. While held the phone
    // is still sent audio (silence): an edge that watches for media keeps the call.
    void agentHoldsAndResumes() {
        agent_.connectCall(opusPhone_, sip::CallDirection::Outgoing);
        RETURN_IF_FAILED();
        agent_.expectHears(toneOf(Phone::Opus));
        RETURN_IF_FAILED();

        QVERIFY(agent_.call->hold());
        QTRY_VERIFY_WITH_TIMEOUT(agent_.call->isOnHold(), 5000);
        QVERIFY(agent_.call->isEstablished());
        AgentSide::expectPhoneReceives(opusPhone_);
        RETURN_IF_FAILED();
        QVERIFY(agent_.call->unhold());
        QTRY_VERIFY_WITH_TIMEOUT(!agent_.call->isOnHold(), 5000);
        expectAudioBothWays(opusPhone_, toneOf(Phone::Opus));
        RETURN_IF_FAILED();

        hangUpFrom(opusPhone_, sip::CallDirection::Outgoing);
    }

    // The phone holds and resumes with its own re-INVITEs (Opus with stereo parameters unlike
    // ours), in calls of both directions.
    void phoneHoldsAndResumes_data() {
        QTest::addColumn<sip::CallDirection>("direction");
        QTest::newRow("call to the phone") << sip::CallDirection::Outgoing;
        QTest::newRow("call from the phone") << sip::CallDirection::Incoming;
    }

    void phoneHoldsAndResumes() {
        QFETCH(sip::CallDirection, direction);
        agent_.connectCall(opusPhone_, direction);
        RETURN_IF_FAILED();
        agent_.expectHears(toneOf(Phone::Opus));
        RETURN_IF_FAILED();

        QVERIFY(opusPhone_.command(QStringLiteral("hold")));
        QTRY_VERIFY_WITH_TIMEOUT(agent_.call->isRemoteHold(), 5000);
        QVERIFY(opusPhone_.command(QStringLiteral("resume")));
        QTRY_VERIFY_WITH_TIMEOUT(!agent_.call->isRemoteHold(), 5000);
        QVERIFY(agent_.call->isEstablished());
        expectAudioBothWays(opusPhone_, toneOf(Phone::Opus));
        RETURN_IF_FAILED();

        hangUpFrom(opusPhone_, direction);
    }

    void cleanup() {
        if (QTest::currentTestFailed())
            qInfo("%s\n--- baresip 1003\n%s\n--- baresip 1004\n%s", qPrintable(edge_.logs()),
                  qPrintable(opusPhone_.log()), qPrintable(pcmuPhone_.log()));
        // A failed row leaves no call behind for the next one.
        if (agent_.call && !agent_.call->isEnded())
            agent_.call->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!agent_.call || agent_.call->isEnded(), 3000);
    }

    void cleanupTestCase() {
        opusPhone_.stop();
        pcmuPhone_.stop();
        agent_.unregister();
    }
};

QTEST_GUILESS_MAIN(EdgeCallsTest)
#include "test_edge_calls.moc"
