#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "integration/media/media_test_support.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QSignalSpy>
#include <QtTest>

using kivora::sip::testing::KamailioServer;
using telephony_test::verifyAudioBothWays;
namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

// The far end: a plain user agent on the same media engine that answers every call with an
// 880 Hz tone.
class AnsweringPhone : public sip::UserAgentListener {
public:
    void callStateChanged(const sip::CallPtr &call, const sip::CallStateEvent &event) override {
        states << event.state;
        if (call->direction() == sip::CallDirection::Incoming && event.state == sip::CallState::Progress) {
            this->call = call;
            call->answer(WebRtcLocalStream::wrap(tone));
        }
    }
    bool registered = false;
    int registrations = 0;
    int refusals = 0;
    void registrationStateChanged(const sip::RegistrationStateEvent &event) override {
        registered = event.state == sip::RegistrationState::Registered;
        registrations += registered ? 1 : 0;
        refusals += event.state == sip::RegistrationState::RegistrationFailed ? 1 : 0;
    }

    media::MediaStreamPtr tone;
    sip::CallPtr call;
    QList<sip::CallState> states;
};

QList<UnifiedCallState> callStates(const QSignalSpy &spy) {
    QList<UnifiedCallState> seen;
    for (const auto &arguments : spy) {
        const auto state = arguments.first().value<SipState>().callState;
        if (seen.isEmpty() || seen.last() != state)
            seen << state;
    }
    return seen;
}

} // namespace

// One real call over Kamailio: the desktop SIP service (extension 1001, a 440 Hz tone as its
// microphone) calls extension 1002 on a second user agent; audio flows both ways through WebRTC
// peer connections, and hanging up returns the published state to none.
class CallTest : public QObject {
    Q_OBJECT

private:
    KamailioServer kamailio_;
    std::unique_ptr<sip::UserAgent> callee_;
    AnsweringPhone phone_;

    // A call from the service that the far end answers; the agent's and the far end's legs.
    std::pair<media::PeerConnection *, media::PeerConnection *> connectedCall() {
        SipUaService &service = SipServiceFactory::desktopService();
        phone_.call.reset();
        phone_.states.clear();
        server_test::await(service.makeCall(QStringLiteral("1002")));
        if (!QTest::qWaitFor([] { return sipStateManager().state().callState == UnifiedCallState::active; }, 10000) ||
            !phone_.call)
            return {};
        media::PeerConnection *agentLeg = service.livePeerConnection();
        media::PeerConnection *farLeg = MediaEngineProvider::sipMediaEngine().newestOpenPeerConnection();
        if (!agentLeg || !farLeg || agentLeg == farLeg)
            return {};
        return {agentLeg, farLeg};
    }

    void registerAgent() {
        server_test::await(SipServiceFactory::desktopService().registerAccount(
            QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")), kamailio_.wssUrl().toString(),
            QStringLiteral("wss"), QStringLiteral("sip:1001@127.0.0.1")));
    }

private Q_SLOTS:
    void initTestCase() {
        MediaEngineProvider::configure(media_test::isolatedOptions(false));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::installFakeWakeLock();
        // Registrations of 4 s, so that refreshes happen during a call.
        kamailio_.enableTestControls(std::chrono::seconds(4));
        telephony_test::startTrustedKamailio(kamailio_);

        phone_.tone = media_test::awaitValue(MediaEngineProvider::engine().createToneStream(880));
        callee_ = std::make_unique<sip::UserAgent>(MediaEngineProvider::sipMediaEngine());
        callee_->addListener(&phone_);
        sip::UaSettings settings;
        settings.uri = QStringLiteral("sip:1002@127.0.0.1");
        settings.password = KamailioServer::password(QStringLiteral("1002"));
        settings.webSocketUrl = kamailio_.wssUrl();
        settings.extraCaFile = kamailio_.caFile();
        callee_->start(settings);

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        registerAgent();
        QVERIFY(telephony_test::becomesRegistered([&] { return service.isRegistered(); }, kamailio_));
        QTRY_VERIFY_WITH_TIMEOUT(phone_.registered, 10000);
    }

    void callCarriesAudioBothWays() {
        SipUaService &service = SipServiceFactory::desktopService();
        QSignalSpy published(&sipStateManager(), &SipStateManager::stateChanged);
        QSignalSpy connections(&service, &SipUaService::livePeerConnectionChanged);
        server_test::await(service.makeCall(QStringLiteral("1002")));
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::outgoing);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::active, 10000);
        QVERIFY(callStates(published).startsWith(UnifiedCallState::outgoingRinging));
        QVERIFY(phone_.call);

        // The audio-device side was handed the call's peer connection and the microphone stream.
        media::PeerConnection *callerLeg = service.livePeerConnection();
        QVERIFY(callerLeg);
        QVERIFY(connections.count() >= 1);
        QVERIFY(service.liveLocalStream());
        media::PeerConnection *calleeLeg = MediaEngineProvider::sipMediaEngine().newestOpenPeerConnection();
        QVERIFY(calleeLeg && calleeLeg != callerLeg);

        verifyAudioBothWays(callerLeg, calleeLeg);
        if (QTest::currentTestFailed())
            return;

        server_test::await(service.endCall());
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::ended);
        QVERIFY(!service.liveLocalStream());
        QVERIFY(!service.livePeerConnection());
        QTRY_VERIFY_WITH_TIMEOUT(phone_.states.contains(sip::CallState::Ended), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::none, 3000);
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::none);
    }

    // A refresh refused mid-call leaves the account failed until the registration tick registers
    // it again, which must not restart the stack under the call.
    void callSurvivesAFailedRefresh() {
        SipUaService &service = SipServiceFactory::desktopService();
        const sip::UserAgent &agent = SipServiceFactory::sipUaHelper();
        const auto [agentLeg, farLeg] = connectedCall();
        QVERIFY(agentLeg && farLeg);

        // Both ends refresh every 2 s; each is refused once, then waits 30 s before trying again.
        // Both refusals must be these two, or a fault left over refuses the registration below.
        const int farRefusals = phone_.refusals;
        QVERIFY(kamailio_.failRegisters(2));
        QTRY_VERIFY_WITH_TIMEOUT(sipStateManager().state().connectionStatus == SipConnectionStatus::failed &&
                                     phone_.refusals > farRefusals,
                                 10000);
        QVERIFY(!service.isRegistered());
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::active);

        registerAgent(); // what the registration tick does for an account that is not registered
        QVERIFY(telephony_test::becomesRegistered([&] { return service.isRegistered(); }, kamailio_));
        QVERIFY(agent.isConnected());
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::active);
        QVERIFY(!phone_.states.contains(sip::CallState::Ended));
        QCOMPARE(service.livePeerConnection(), agentLeg);
        verifyAudioBothWays(agentLeg, farLeg);
        if (QTest::currentTestFailed())
            return;

        server_test::await(service.endCall());
        QTRY_VERIFY_WITH_TIMEOUT(phone_.states.contains(sip::CallState::Ended), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::none, 3000);
        // The far end was refused too; the next test calls it.
        callee_->registerAccount();
        QTRY_VERIFY_WITH_TIMEOUT(phone_.registered, 10000);
    }

    void callSurvivesTheWebSocketCut_data() {
        QTest::addColumn<bool>("agentHangsUp");
        QTest::newRow("agent hangs up afterwards") << true;
        QTest::newRow("far end hangs up afterwards") << false;
    }

    // Kamailio's WebSockets are cut and restored mid-call: the audio goes on, both ends reconnect
    // and register again, and either can end the call afterwards.
    void callSurvivesTheWebSocketCut() {
        QFETCH(bool, agentHangsUp);
        SipUaService &service = SipServiceFactory::desktopService();
        QTRY_VERIFY_WITH_TIMEOUT(service.isRegistered() && phone_.registered, 35000);
        const auto [agentLeg, farLeg] = connectedCall();
        QVERIFY(agentLeg && farLeg);
        // The cut comes once both ends hold the call: the far end has our ACK too.
        QTRY_VERIFY_WITH_TIMEOUT(phone_.call->isEstablished(), 5000);
        phone_.states.clear();

        KamailioServer::Outage outage(kamailio_);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().connectionStatus, SipConnectionStatus::connectionLost,
                                  5000);
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::active);
        verifyAudioBothWays(agentLeg, farLeg); // while the signalling is down
        if (QTest::currentTestFailed())
            return;
        const int farRegistrations = phone_.registrations;
        QVERIFY(outage.end());
        // Each end reconnects on its own back-off (2, 4, 8 … 30 s), so the wait covers the longest step.
        QTRY_VERIFY_WITH_TIMEOUT(service.isRegistered() && phone_.registrations > farRegistrations, 35000);
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connected);
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::active);
        QVERIFY2(!phone_.states.contains(sip::CallState::Ended) && !phone_.states.contains(sip::CallState::Failed),
                 qPrintable(QString::number(phone_.states.size())));

        if (agentHangsUp) {
            server_test::await(service.endCall());
            QTRY_VERIFY_WITH_TIMEOUT(phone_.states.contains(sip::CallState::Ended), 5000);
        } else {
            QVERIFY(phone_.call->hangup());
            QTRY_VERIFY_WITH_TIMEOUT(sipStateManager().state().callState == UnifiedCallState::ended ||
                                         sipStateManager().state().callState == UnifiedCallState::none,
                                     5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::none, 3000);
    }

    void cleanupTestCase() {
        server_test::await(SipServiceFactory::instance().unregister());
        callee_->stop();
    }
};

QTEST_GUILESS_MAIN(CallTest)
#include "test_call.moc"
