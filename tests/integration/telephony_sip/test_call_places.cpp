#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/shared_pref.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
namespace sip = kivora::sip;
namespace media = kivora::media;
using server_test::await;

// What happens to the agent's call while another call comes and goes.
enum class PlaceScenario {
    replacesFromColleague, // a colleague completes an attended transfer to the agent (INVITE with Replaces)
    referFromCustomer,     // the customer transfers the agent on (a REFER the agent's phone follows)
    busySecondCall,        // a second caller is refused with 486 during a call placed through the SIP service
    consultationEnds,      // the consultation of an attended transfer ends during such a call
};
Q_DECLARE_METATYPE(PlaceScenario)

// The agent's one call (its place) through the production wiring: agent 1001's call controller and
// SIP service on a private Kamailio with a 440 Hz tone for a microphone, against demo extensions
// played by the scripted peer's phone: the customer 1002 (880 Hz), a colleague 1003 (660 Hz) and
// another caller 1004 (330 Hz). Whatever the other call does, the agent's far end keeps hearing
// the agent, nothing rings, the published phone state stays the call's, and one record is written.
class CallPlacesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    KamailioServer kamailio_;
    DialPanelController *controller_ = nullptr;
    std::shared_ptr<sip::LocalMediaStream> customerStream_;
    std::shared_ptr<sip::LocalMediaStream> colleagueStream_;
    std::unique_ptr<PeerPhone> customer_;  // 1002
    std::unique_ptr<PeerPhone> colleague_; // 1003
    std::unique_ptr<PeerPhone> other_;     // 1004

    std::unique_ptr<PeerPhone> startPeer(const QString &user, double tone,
                                         std::shared_ptr<sip::LocalMediaStream> *kept = nullptr) {
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto stream = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(tone)).value());
        if (kept)
            *kept = stream;
        auto phone = std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), user, KamailioServer::password(user),
                                                             kamailio_.domain(), kamailio_.caFile()},
                                                 media, stream);
        phone->answerDelay = std::chrono::milliseconds(200);
        phone->start();
        return phone;
    }

    const DialPanelState &state() const { return controller_->state(); }
    QList<CallHistoryItem> records() const { return CallHistoryRepository::instance().items(); }
    static SipUaService &service() { return SipServiceFactory::desktopService(); }
    static UnifiedCallState published() { return SipStateManager::instance().state().callState; }

    // The far end whose call leg was made with `stream` hears the agent's 440 Hz now.
    static void farEndHearsTheAgent(const std::shared_ptr<sip::LocalMediaStream> &stream) {
        media::PeerConnection *leg = MediaEngineProvider::sipMediaEngine().peerConnectionFor(stream);
        QVERIFY(leg && !leg->isClosed());
        media_test::ToneProbe hears;
        leg->remoteTrack()->addSink(&hears);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&hears); });
        QTRY_VERIFY2_WITH_TIMEOUT(hears.hears(440), qPrintable(QStringLiteral("hears %1 Hz").arg(hears.frequency())),
                                  8000);
    }

    // The customer calls the agent, who answers from the panel.
    void customerCallsIn() {
        QVERIFY(customer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        controller_->answerIncomingCall();
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall()->isEstablished(), 5000);
    }

    // The agent calls the customer through the SIP service (as the CRM's call buttons did).
    void agentCallsOutThroughTheService() {
        await(service().makeCall(QStringLiteral("1002")));
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall() && customer_->currentCall()->isEstablished(), 5000);
        QCOMPARE(published(), UnifiedCallState::active);
    }

private Q_SLOTS:
    void initTestCase() {
        controller_ = telephony_test::startProductionPhone(kamailio_, dir_);
        QVERIFY(controller_);
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });
        TransferManager::instance().setStreamOpener([] { return MediaEngineProvider::engine().createToneStream(440); });

        customer_ = startPeer(QStringLiteral("1002"), 880, &customerStream_);
        colleague_ = startPeer(QStringLiteral("1003"), 660, &colleagueStream_);
        other_ = startPeer(QStringLiteral("1004"), 330);

        service().setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service().registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                        kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                        QStringLiteral("sip:1001@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRegistered, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(customer_->isRegistered() && colleague_->isRegistered() && other_->isRegistered(),
                                 10000);
    }

    void init() { CallHistoryRepository::instance().reset(); }

    void cleanup() {
        if (TransferManager::instance().currentSession())
            controller_->cancelAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
        if (state().isInCall)
            controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        for (PeerPhone *peer : {customer_.get(), colleague_.get(), other_.get()}) {
            for (const sip::CallPtr &call : peer->agent().calls()) {
                if (!call->isEnded())
                    call->hangup();
            }
            QTRY_VERIFY_WITH_TIMEOUT(peer->agent().calls().isEmpty(), 5000);
        }
    }

    void theCallKeepsItsPlace_data() {
        QTest::addColumn<PlaceScenario>("scenario");
        QTest::addColumn<QString>("recordNumber");
        QTest::addColumn<QString>("recordDirection");
        QTest::newRow("colleague's attended transfer arrives") << PlaceScenario::replacesFromColleague << "1003"
                                                               << "Incoming";
        QTest::newRow("customer's REFER is followed") << PlaceScenario::referFromCustomer << "1002"
                                                      << "Incoming";
        QTest::newRow("second caller refused as busy") << PlaceScenario::busySecondCall << "1002"
                                                       << "Outgoing";
        // Which number a consultation leaves on the record is the consultation rules' own matter.
        QTest::newRow("consultation leg ends") << PlaceScenario::consultationEnds << ""
                                               << "Outgoing";
    }

    void theCallKeepsItsPlace() {
        QFETCH(PlaceScenario, scenario);
        QFETCH(QString, recordNumber);
        QFETCH(QString, recordDirection);
        QSignalSpy rings(controller_, &DialPanelController::incomingCallStarted);
        // Who the agent talks to at the end, and the stream that far end's leg was made with.
        PeerPhone *farEnd = customer_.get();
        std::shared_ptr<sip::LocalMediaStream> farStream = customerStream_;
        int secondsBefore = 0;

        switch (scenario) {
        case PlaceScenario::replacesFromColleague: {
            // The colleague talks to the customer, holds, consults the agent and joins them.
            QVERIFY(colleague_->call(QStringLiteral("1002")));
            QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall() && customer_->currentCall()->isEstablished(), 8000);
            QVERIFY(colleague_->hold());
            QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall()->isRemoteHold(), 5000);
            const sip::CallPtr consultation = colleague_->agent().call(QStringLiteral("1001"), colleagueStream_);
            QVERIFY(consultation);
            QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
            controller_->answerIncomingCall();
            QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed && consultation->isEstablished(), 8000);
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 1, 3000);
            QCOMPARE(rings.count(), 1);
            const sip::CallPtr replaced = controller_->currentCall();
            secondsBefore = state().callSeconds;
            QVERIFY(colleague_->currentCall()->attendedRefer(*consultation));
            QTRY_VERIFY_WITH_TIMEOUT(controller_->currentCall() != replaced, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(replaced->isEnded(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall()->isEstablished() &&
                                         customer_->currentCall()->remoteIdentity() == QStringLiteral("1001"),
                                     5000);
            break;
        }
        case PlaceScenario::referFromCustomer: {
            customerCallsIn();
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 1, 3000);
            const sip::CallPtr referred = controller_->currentCall();
            secondsBefore = state().callSeconds;
            QVERIFY(customer_->currentCall()->refer(QStringLiteral("1003")));
            QTRY_VERIFY_WITH_TIMEOUT(colleague_->currentCall() && colleague_->currentCall()->isEstablished(), 8000);
            // The customer leaves once the transfer is reported done.
            QTRY_VERIFY_WITH_TIMEOUT(referred->isEnded(), 8000);
            QVERIFY(controller_->currentCall() != referred);
            farEnd = colleague_.get();
            farStream = colleagueStream_;
            break;
        }
        case PlaceScenario::busySecondCall: {
            agentCallsOutThroughTheService();
            farEndHearsTheAgent(customerStream_);
            QVERIFY(other_->call(QStringLiteral("1001")));
            QTRY_VERIFY_WITH_TIMEOUT(other_->currentCall()->isEnded(), 5000);
            QCOMPARE(other_->currentCall()->endCause(), QStringLiteral("Busy Here"));
            break;
        }
        case PlaceScenario::consultationEnds: {
            agentCallsOutThroughTheService();
            controller_->handleAttendedTransfer(QStringLiteral("1003"));
            QTRY_VERIFY_WITH_TIMEOUT(colleague_->currentCall() && colleague_->currentCall()->isEstablished(), 8000);
            QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall()->isRemoteHold(), 5000);
            QVERIFY(colleague_->hangup());
            QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!customer_->currentCall()->isRemoteHold(), 5000);
            break;
        }
        }
        if (QTest::currentTestFailed())
            return;

        // What the far end hears: the agent.
        farEndHearsTheAgent(farStream);
        if (QTest::currentTestFailed())
            return;
        // What the agent sees: the one call, up, nothing ringing, its timer going on.
        QVERIFY(state().isInCall && state().callConfirmed);
        QVERIFY(!state().isRinging && !controller_->isRingtonePlaying());
        // Only the call that came in rang, once.
        const bool cameIn =
            scenario == PlaceScenario::replacesFromColleague || scenario == PlaceScenario::referFromCustomer;
        QCOMPARE(rings.count(), cameIn ? 1 : 0);
        QVERIFY(controller_->currentCall() && !controller_->currentCall()->isEnded());
        QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds > secondsBefore, 3000);
        // The phone's published state is still the call's.
        QCOMPARE(published(), UnifiedCallState::active);
        QVERIFY(service().hasActiveCall());
        QVERIFY(records().isEmpty());

        QVERIFY(farEnd->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QCOMPARE(records().size(), 1);
        const CallHistoryItem record = records().first();
        if (!recordNumber.isEmpty())
            QCOMPARE(record.phoneNumber, std::optional<QString>(recordNumber));
        QCOMPARE(record.direction, std::optional<QString>(recordDirection));
        QCOMPARE(record.status, std::optional<QString>(QStringLiteral("ANSWERED")));
        QVERIFY2(record.duration.value_or(QString()).toInt() > secondsBefore,
                 qPrintable(record.duration.value_or(QString())));
    }

    // A call the stack cannot place (no SIP address can be made of the target) leaves the
    // microphone closed: the stream opened for it is released at once.
    void unplacedCallClosesTheMicrophone() {
        QSignalSpy streams(&service(), &SipUaService::liveLocalStreamChanged);
        QVERIFY_THROWS_EXCEPTION(std::exception, await(service().makeCall(QStringLiteral("10 02<"))));
        QVERIFY(!service().liveLocalStream());
        QCOMPARE(streams.count(), 2);
        const media::MediaStreamPtr opened = streams.first().first().value<media::MediaStreamPtr>();
        QVERIFY(opened);
        QCOMPARE(opened->getAudioTracks().first()->readyState(), media::MediaStreamTrack::ReadyState::Ended);
        QVERIFY(!service().hasActiveCall());
    }

    void cleanupTestCase() {
        customer_.reset();
        colleague_.reset();
        other_.reset();
        await(SipServiceFactory::instance().unregister());
    }
};

QTEST_GUILESS_MAIN(CallPlacesTest)
#include "test_call_places.moc"
