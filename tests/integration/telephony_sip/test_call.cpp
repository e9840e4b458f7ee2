#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "integration/media/media_test_support.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QSignalSpy>
#include <QtTest>

using kivora::sip::testing::KamailioServer;
using media_test::ToneProbe;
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
    void registrationStateChanged(const sip::RegistrationStateEvent &event) override {
        registered = event.state == sip::RegistrationState::Registered;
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

private Q_SLOTS:
    void initTestCase() {
        MediaEngineProvider::configure(media_test::isolatedOptions(false));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::installFakeWakeLock();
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
        server_test::await(service.registerAccount(
            QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")), kamailio_.wssUrl().toString(),
            QStringLiteral("wss"), QStringLiteral("sip:1001@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(service.isRegistered(), 10000);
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

        ToneProbe callerHears;
        ToneProbe calleeHears;
        callerLeg->remoteTrack()->addSink(&callerHears);
        calleeLeg->remoteTrack()->addSink(&calleeHears);
        QTRY_VERIFY2_WITH_TIMEOUT(calleeHears.hears(440),
                                  qPrintable(QStringLiteral("callee hears %1 Hz").arg(calleeHears.frequency())), 8000);
        QTRY_VERIFY2_WITH_TIMEOUT(callerHears.hears(880),
                                  qPrintable(QStringLiteral("caller hears %1 Hz").arg(callerHears.frequency())), 8000);
        callerLeg->remoteTrack()->removeSink(&callerHears);
        calleeLeg->remoteTrack()->removeSink(&calleeHears);

        server_test::await(service.endCall());
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::ended);
        QVERIFY(!service.liveLocalStream());
        QVERIFY(!service.livePeerConnection());
        QTRY_VERIFY_WITH_TIMEOUT(phone_.states.contains(sip::CallState::Ended), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::none, 3000);
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::none);
    }

    void cleanupTestCase() {
        server_test::await(SipServiceFactory::instance().unregister());
        callee_->stop();
    }
};

QTEST_GUILESS_MAIN(CallTest)
#include "test_call.moc"
