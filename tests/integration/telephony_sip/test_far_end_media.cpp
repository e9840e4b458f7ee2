#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "peer_run.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QScopeGuard>
#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerRun;
using kivora::sip::peer::ScriptedPeer;
using kivora::sip::testing::KamailioServer;
namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

// The agent's side of an incoming call: answers it with the agent's microphone, as the dial
// panel does on the same user agent.
class AgentAnswers : public sip::UserAgentListener {
public:
    void callStateChanged(const sip::CallPtr &call, const sip::CallStateEvent &event) override {
        if (call->direction() == sip::CallDirection::Incoming && event.state == sip::CallState::Progress)
            call->answer(microphone);
    }
    std::shared_ptr<sip::LocalMediaStream> microphone;
};

} // namespace

// The telephony service with real media against far ends that PBXes put behind Kamailio, played
// by the scripted peer with real media of its own (an 880 Hz tone): early media in a 183 before
// the 200, and an INVITE without SDP (and one with).
class FarEndMediaTest : public QObject {
    Q_OBJECT

private:
    KamailioServer kamailio_;
    std::unique_ptr<ScriptedPeer> peer_;
    std::shared_ptr<sip::LocalMediaStream> peerStream_;
    AgentAnswers agent_;

    static UnifiedCallState callState() { return sipStateManager().state().callState; }

private Q_SLOTS:
    void initTestCase() {
        MediaEngineProvider::configure(media_test::isolatedOptions(false));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::installFakeWakeLock();
        telephony_test::startTrustedKamailio(kamailio_);

        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        peerStream_ = WebRtcLocalStream::wrap(media_test::awaitValue(media.mediaEngine().createToneStream(880)));
        agent_.microphone = WebRtcLocalStream::wrap(media_test::awaitValue(media.mediaEngine().createToneStream(440)));
        peer_ = std::make_unique<ScriptedPeer>(PeerAccount{kamailio_.wssUrl(), QStringLiteral("1002"),
                                                           KamailioServer::password(QStringLiteral("1002")),
                                                           kamailio_.domain(), kamailio_.caFile()});
        peer_->useMedia(media, peerStream_);
        PeerRun registration(*peer_);
        registration.start({QStringLiteral("register")});

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        server_test::await(service.registerAccount(
            QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")), kamailio_.wssUrl().toString(),
            QStringLiteral("wss"), QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([&] { return service.isRegistered(); }, kamailio_));
        QTRY_VERIFY2_WITH_TIMEOUT(registration.finished(), qPrintable(registration.failure()), 5000);
        QVERIFY2(registration.failure().isEmpty(), qPrintable(registration.failure()));
        SipServiceFactory::sipUaHelper().addListener(&agent_);
    }

    void cleanup() {
        server_test::await(SipServiceFactory::desktopService().endCall()); // after a failed test
        QTRY_COMPARE_WITH_TIMEOUT(callState(), UnifiedCallState::none, 5000);
    }

    // The far end answers with a 183 and its tone, and only a second later with the 200: the
    // agent hears the tone while the call still rings.
    void earlyMediaIsHeardBeforeTheAnswer() {
        SipUaService &service = SipServiceFactory::desktopService();
        PeerRun run(*peer_);
        run.start({"expect INVITE", "respond 183 sdp", "wait 1000", "respond 200 sdp", "expect ACK", "expect BYE",
                   "respond 200"});
        server_test::await(service.makeCall(QStringLiteral("1002")));
        media::PeerConnection *agentLeg = service.livePeerConnection();
        QVERIFY(agentLeg);
        // The track, not the leg: the leg goes with the call before the probe does.
        const media::MediaStreamTrackPtr heard = agentLeg->remoteTrack();
        media_test::ToneProbe agentHears;
        heard->addSink(&agentHears);
        const auto detach = qScopeGuard([&] { heard->removeSink(&agentHears); });

        QTRY_VERIFY2_WITH_TIMEOUT(agentHears.hears(880) || run.finished(),
                                  qPrintable(QStringLiteral("hears %1 Hz").arg(agentHears.frequency())), 5000);
        QVERIFY2(!peer_->transcript().contains(QStringLiteral("-> 200 INVITE")),
                 qPrintable(QStringLiteral("heard only after the answer: ") + run.failure()));
        QVERIFY(callState() != UnifiedCallState::active);

        // The 200 with the same session keeps the audio going.
        QTRY_COMPARE_WITH_TIMEOUT(callState(), UnifiedCallState::active, 5000);
        QVERIFY(agentHears.hears(880));
        server_test::await(service.endCall());
        QTRY_VERIFY2_WITH_TIMEOUT(run.finished(), qPrintable(run.failure()), 5000);
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
    }

    void farEndsCallHasAudioBothWays_data() {
        QTest::addColumn<QStringList>("script");
        // The INVITE has no SDP: our offer goes in the 200, its answer in the ACK.
        QTest::newRow("late offer") << QStringList{"invite 1001 nosdp", "await 200", "has Content-Type:application/sdp",
                                                   "ack sdp"};
        QTest::newRow("offer in the INVITE") << QStringList{"invite 1001 sdp", "await 200", "ack"};
    }

    // The far end calls the agent, who answers; the audio flows both ways; then the far end hangs up.
    void farEndsCallHasAudioBothWays() {
        QFETCH(QStringList, script);
        PeerRun run(*peer_);
        run.start(script);
        QTRY_VERIFY2_WITH_TIMEOUT(run.finished(), qPrintable(run.failure()), 8000);
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
        QTRY_COMPARE_WITH_TIMEOUT(callState(), UnifiedCallState::active, 5000);

        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        media::PeerConnection *agentLeg = media.peerConnectionFor(agent_.microphone);
        media::PeerConnection *farLeg = media.peerConnectionFor(peerStream_);
        QVERIFY(agentLeg && farLeg && agentLeg != farLeg);
        telephony_test::verifyAudioBothWays(agentLeg, farLeg);
        if (QTest::currentTestFailed())
            return;

        PeerRun hangup(*peer_);
        hangup.start({"bye", "await 200"});
        QTRY_VERIFY2_WITH_TIMEOUT(hangup.finished(), qPrintable(hangup.failure()), 5000);
        QVERIFY2(hangup.failure().isEmpty(), qPrintable(hangup.failure()));
    }

    void cleanupTestCase() {
        SipServiceFactory::sipUaHelper().removeListener(&agent_);
        server_test::await(SipServiceFactory::instance().unregister());
        peer_.reset();
    }
};

QTEST_GUILESS_MAIN(FarEndMediaTest)
#include "test_far_end_media.moc"
