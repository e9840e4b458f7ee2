#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "Features/layout/logic/current_permissions.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/audio_device_service.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "core/shell/app_wiring.h"
#include "integration/media/pulse_server.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "support/skipping_clock.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <functional>
#include <map>
#include <optional>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
namespace sip = kivora::sip;
namespace media = kivora::media;
using server_test::await;
using State = AttendedTransferState;

// What happens to the agent's call while another call comes and goes, a request and its outcome
// differ, or a click lands while the dial is still connecting.
enum class Scenario {
    replacesFromColleague,             // a colleague completes an attended transfer to the agent (INVITE with Replaces)
    holdPendingAtReplaces,             // ... while the agent's hold of the consultation is still unanswered
    referFromCustomer,                 // the customer transfers the agent on (a REFER the agent's phone follows)
    busyDuringServiceCall,             // a second caller during a call placed through the SIP service
    consultationEndsDuringServiceCall, // the consultation of an attended transfer ends during such a call
    busyDuringConsultationOfIncoming,  // a second caller while an incoming call is transferred, then completed
    busyDuringConsultationOfOutgoing,  // the same for an outgoing call
    heldCustomerLeavesConsultation,    // the held customer hangs up while the agent consults
    callRequestedDuringCall,           // another view asks for a call while one is live (numbers hidden)
    agentHolds,                        // the agent holds the customer, then resumes
    consultationHidesTheHeld,          // the held customer during an attended transfer's consultation
    muteKeptAcrossHold,                // mute pressed during a hold, and before one
    microphoneSwitchedWhileHeld,       // the agent chooses another microphone while holding the customer
    holdRefused,                       // the customer's phone refuses the agent's hold
    holdDuringOutage,                  // the agent holds while the SIP server is down
    resumeDuringOutage,                // the agent resumes a held call while the SIP server is down
    resumeRefused,                     // ... and the resume
    farEndHolds,                       // the customer holds the agent
    transferHoldRefused,               // an attended transfer whose hold the customer refuses
    resumeRefusedAfterCancel,          // a cancelled attended transfer whose resume the customer refuses
    transferDialogOutlivesItsCall,     // the transfer dialog is submitted after its call gave way to another
    microphoneSwitchedWhileMuted,      // the agent mutes, then chooses another microphone
    microphoneSwitchedWhileConsulting, // the agent chooses another microphone while consulting, then cancels
    incomingCallWhileDialing,          // a second caller between the click and the INVITE
    hangUpWhileConnecting,             // hang-up between the click and the INVITE
    requestedCallCancelledWhileConnecting, // the same for a call another view asked for (numbers hidden)
    listenInStoppedWhileConnecting,        // a listen-in stopped between its click and its INVITE
    callButtonAfterCaller,                 // the call button after a caller came and went, 1003 typed
    callButtonWithEmptyField,              // the same with the field empty
    unplacedCall,                          // a call the stack cannot place
    chosenMicrophoneUnplugged,             // the chosen microphone is unplugged just before Call
    callBeforeAnyRights,                   // a caller while the account's rights are not known (sign-in, splash)
    callWithoutPhoneUnderAutoAnswer,       // a caller to an account without "phone" whose tenant forces auto-answer
    autoAnswerLockWithPhone,               // the same lock for an agent with "phone"
    replacesAfterPhoneLost,                // "phone" goes during the consultation a colleague then completes
    referAfterPhoneLost,                   // "phone" goes during a call whose customer then transfers the agent on
    callRequestedWithoutPhone,             // another view asks for a call on an account without "phone"
    listenInWithoutPhone,                  // a listen-in asked for on an account without "phone"
};
Q_DECLARE_METATYPE(Scenario)

// The far ends, by the demo extension each plays.
enum class FarEnd { nobody, customer, colleague, other, listenIn };
Q_DECLARE_METATYPE(FarEnd)
Q_DECLARE_METATYPE(DialPanelNoticeKind)
using Bars = QList<DialPanelNoticeKind>;

// Every call place of the agent through the production wiring: agent 1001's call controller, SIP
// service and transfer manager on a private Kamailio with a 440 Hz tone for a microphone, against
// demo extensions played by the scripted peer's phone: the customer 1002 (880 Hz), a colleague 1003
// (660 Hz), another caller 1004 (330 Hz) and the listen-in service 6084 (220 Hz). Each row sets a
// scenario up; one block then checks what the agent sees (panel, ringtone, red bars), what the far
// end hears (the agent's tone), what went on the wire (486, REFERs) and the call record written.
class CallPlacesTest : public QObject {
    Q_OBJECT

    // Installed before anything reads the application's clock, and gone after.
    SkippingClock clock_;
    // The agent's microphones to choose from during a call: "mic880" hears an 880 Hz tone.
    std::unique_ptr<media_test::PulseServer> pulse_;
    std::unique_ptr<media_test::SinkTone> mic880_;
    QTemporaryDir dir_;
    KamailioServer kamailio_;
    DialPanelController *controller_ = nullptr;
    // The far ends' phones have media of their own, apart from the agent's legs (which a
    // microphone switch reaches).
    std::unique_ptr<WebRtcSipMediaEngine> farMedia_;
    std::map<FarEnd, std::unique_ptr<PeerPhone>> peers_;
    std::map<FarEnd, std::shared_ptr<sip::LocalMediaStream>> streams_; // each far end's tone
    QList<DialPanelNotice> bars_;
    QList<State> seen_;
    // Every call state the SIP service published during the row.
    QList<UnifiedCallState> publishedStates_;
    // While gated, a dial waits at its microphone check until the gate opens: the window between
    // the click and the INVITE, held open.
    bool gated_ = false;
    QTimer gate_;
    int permissionsGiven_ = 0;
    int microphoneOpens_ = 0;

    PeerPhone &customer() { return *peers_.at(FarEnd::customer); }
    PeerPhone &colleague() { return *peers_.at(FarEnd::colleague); }
    PeerPhone &other() { return *peers_.at(FarEnd::other); }
    PeerPhone &listenIn() { return *peers_.at(FarEnd::listenIn); }

    void startPeer(FarEnd who, const QString &user, double tone) {
        WebRtcSipMediaEngine &media = *farMedia_;
        auto stream = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(tone)).value());
        streams_[who] = stream;
        auto phone = std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), user, KamailioServer::password(user),
                                                             kamailio_.domain(), kamailio_.caFile()},
                                                 media, stream);
        phone->answerDelay = std::chrono::milliseconds(200);
        phone->start();
        peers_[who] = std::move(phone);
    }

    const DialPanelState &state() const { return controller_->state(); }
    QList<CallHistoryItem> records() const { return CallHistoryRepository::instance().items(); }
    static SipUaService &service() { return SipServiceFactory::desktopService(); }
    static UnifiedCallState published() { return SipStateManager::instance().state().callState; }

    // The details of the red bars of `kind` shown so far.
    // The reasons the bars of that kind gave: the problem they named ("problem 9"), else their detail.
    QStringList bars(DialPanelNoticeKind kind) const {
        QStringList details;
        for (const DialPanelNotice &bar : bars_) {
            if (bar.kind == kind)
                details << (bar.problem == CallProblem::none ? bar.detail
                                                             : QStringLiteral("problem %1").arg(int(bar.problem)));
        }
        return details;
    }
    static QString named(CallProblem problem) { return QStringLiteral("problem %1").arg(int(problem)); }

    QString barsText() const {
        QStringList texts;
        for (const DialPanelNotice &bar : bars_)
            texts << QStringLiteral("%1 %2").arg(int(bar.kind)).arg(bar.detail);
        return texts.join(QStringLiteral(", "));
    }

    Bars shownKinds() const {
        Bars kinds;
        for (const DialPanelNotice &bar : bars_)
            kinds << bar.kind;
        return kinds;
    }

    // The REFERs the far ends took, all of them or only those the agent's phone sent.
    int refersTaken(bool fromAgentOnly) const {
        int count = 0;
        for (const auto &[who, peer] : peers_) {
            for (const QString &sender : peer->referSenders())
                count += !fromAgentOnly || sender == QStringLiteral("1001");
        }
        return count;
    }

    // Listens to what leg receives until `heard` holds; `listener` names it in a failure.
    static bool legHears(media::PeerConnection *leg, const std::function<bool(const media_test::ToneProbe &)> &heard,
                         const char *listener) {
        if (!leg || leg->isClosed())
            return false;
        media_test::ToneProbe probe;
        leg->remoteTrack()->addSink(&probe);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&probe); });
        if (QTest::qWaitFor([&] { return heard(probe); }, 8000))
            return true;
        qWarning() << listener << "hears" << probe.frequency() << "Hz at" << probe.rms();
        return false;
    }

    // Listens to what the newest leg of `who`'s phone receives from the agent until `heard` holds.
    bool farEndHears(FarEnd who, const std::function<bool(const media_test::ToneProbe &)> &heard) {
        return legHears(farMedia_->peerConnectionFor(streams_.at(who)), heard, "the far end");
    }

    // The far end hears `frequency` (440 Hz: the agent's call tone).
    bool hears(FarEnd who, double frequency) {
        return farEndHears(who, [frequency](const media_test::ToneProbe &probe) { return probe.hears(frequency); });
    }

    static bool heardASecondOfSilence(const media_test::ToneProbe &probe) {
        return probe.sampleCount() >= 48000 && probe.rms() < 0.01;
    }

    // The far end has received a second of silence: audio goes on, and carries nothing.
    bool hearsSilence(FarEnd who) { return farEndHears(who, heardASecondOfSilence); }

    // The agent hears a second of silence from the far end of the live call.
    bool agentHearsSilence() { return legHears(service().livePeerConnection(), heardASecondOfSilence, "the agent"); }

    // Hold or Resume from the panel, and the far end's phone shows it.
    void toggleHoldAndWait(bool hold) {
        controller_->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold == hold && customer().currentCall()->isRemoteHold() == hold, 8000);
    }

    // The SIP server stops; the agent's phone has seen its connection go.
    bool serverGone(std::optional<KamailioServer::Outage> &outage) {
        outage.emplace(kamailio_);
        return QTest::qWaitFor([] { return !SipServiceFactory::sipUaHelper().isConnected(); }, 5000);
    }

    // The SIP server is back: the far phones, then the agent's, connect and register again at once
    // (as the agent's Reconnect does) instead of at the next step of their back-off.
    bool serverBack(std::optional<KamailioServer::Outage> &outage) {
        if (!outage->end())
            return false;
        for (const auto &[who, peer] : peers_)
            peer->agent().registerAccount();
        for (const auto &[who, peer] : peers_) {
            if (!QTest::qWaitFor([&peer] { return peer->isRegistered(); }, 10000))
                return false;
        }
        sip::UserAgent &agent = SipServiceFactory::sipUaHelper();
        agent.registerAccount();
        return telephony_test::becomesRegistered([&agent] { return agent.isConnected() && agent.isRegistered(); },
                                                 kamailio_);
    }

    // A click within 2 s of the last one is debounced, so dials one after the other let that pass on
    // the application's clock alone; nothing on the servers or the far phones waits on it.
    void waitPastDebounce() { clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100)); }

    void dial(const QString &number) {
        waitPastDebounce();
        controller_->setNumber(number);
        controller_->placeCall();
    }

    // The agent calls `peer` from the panel, which answers; the call is up on both ends.
    void callUp(PeerPhone &peer, const QString &number) {
        dial(number);
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.currentCall() && peer.currentCall()->isEstablished(), 5000);
    }

    // The agent calls the customer through the SIP service (as the CRM's call buttons once did).
    void callUpThroughTheService() {
        await(service().makeCall(QStringLiteral("1002")));
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer().currentCall() && customer().currentCall()->isEstablished(), 5000);
        QCOMPARE(published(), UnifiedCallState::active);
    }

    // The customer calls the agent, answered from the panel or, when it is on, by auto-answer.
    void customerCallsIn(bool answerFromPanel) {
        QVERIFY(customer().call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        if (answerFromPanel)
            controller_->answerIncomingCall();
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer().currentCall()->isEstablished(), 5000);
    }

    // An attended transfer from the panel to the colleague, consulted; the customer held.
    sip::CallPtr consulting() {
        controller_->handleAttendedTransfer(QStringLiteral("1003"));
        if (!state().isAttendedTransferActive ||
            !QTest::qWaitFor([this] { return seen_.contains(State::consultationConnected); }, 8000) ||
            !QTest::qWaitFor([this] { return colleague().currentCall() && colleague().currentCall()->isEstablished(); },
                             5000) ||
            !QTest::qWaitFor([this] { return customer().currentCall()->isRemoteHold(); }, 5000))
            return nullptr;
        const auto &session = TransferManager::instance().currentSession();
        return session ? session->consultationCall : nullptr;
    }

    // The colleague talks to the customer, holds them and calls the agent, who answers: the
    // consultation of the colleague's attended transfer, which the colleague then completes.
    sip::CallPtr colleagueConsultsTheAgent() {
        if (!colleague().call(QStringLiteral("1002")) ||
            !QTest::qWaitFor([this] { return customer().currentCall() && customer().currentCall()->isEstablished(); },
                             8000) ||
            !colleague().hold() || !QTest::qWaitFor([this] { return customer().currentCall()->isRemoteHold(); }, 5000))
            return nullptr;
        const sip::CallPtr consultation = colleague().consult(QStringLiteral("1001"));
        if (!consultation || !QTest::qWaitFor([this] { return state().isRinging; }, 5000))
            return nullptr;
        controller_->answerIncomingCall();
        if (!QTest::qWaitFor([&] { return state().callConfirmed && consultation->isEstablished(); }, 8000))
            return nullptr;
        return consultation;
    }

    // The other caller (1004) calls the agent and is refused at once.
    void otherCallerTries() {
        QVERIFY(other().call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(other().currentCall()->isEnded(), 5000);
    }

    // The call states the SIP service published during the row, for a failure's message.
    QString publishedText() const {
        QStringList names;
        for (const UnifiedCallState published : publishedStates_)
            names << nameOf(published);
        return names.join(QStringLiteral(", "));
    }

    // A call that began with the phone right goes on after the right went, until `who` hangs up;
    // the next caller then finds no phone.
    void callOutlivesTheRight(FarEnd who) {
        QVERIFY(hears(who, 440));
        QVERIFY(state().isInCall && state().callConfirmed);
        QVERIFY(peers_.at(who)->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        otherCallerTries();
    }

    // The rows' microphone: a 440 Hz tone, each opening counted, behind a check that waits at the
    // gate while gated.
    void useTheRowsMicrophone() {
        controller_->setStreamOpener([this] {
            ++microphoneOpens_;
            return MediaEngineProvider::engine().createToneStream(440);
        });
        controller_->setMicrophonePermission([this]() -> QCoro::Task<bool> {
            if (gated_)
                co_await qCoro(&gate_, &QTimer::timeout);
            ++permissionsGiven_;
            co_return true;
        });
    }

    // The window between the click and the INVITE is held open until the gate opens. The held dial
    // goes on from its microphone check in that same turn: a cancelled one ends there, any other
    // asks for the microphone.
    void openGate() {
        const int given = permissionsGiven_;
        gated_ = false;
        gate_.start(0);
        QTRY_VERIFY(permissionsGiven_ > given);
    }

private Q_SLOTS:
    void initTestCase() {
        pulse_ = std::make_unique<media_test::PulseServer>();
        QVERIFY2(pulse_->isReady(), "PulseAudio did not start");
        // The program's wiring: the SIP service reports its legs to the audio devices.
        SipServiceFactory::setServiceConfigurator(followCallsWithAudioDevices);
        controller_ = telephony_test::startProductionPhone(kamailio_, dir_, true);
        QVERIFY(controller_);
        mic880_ = std::make_unique<media_test::SinkTone>("mic880_feed", 880);
        farMedia_ = std::make_unique<WebRtcSipMediaEngine>(MediaEngineProvider::engine());
        gate_.setSingleShot(true);
        useTheRowsMicrophone();
        TransferManager::instance().setStreamOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        connect(&TransferManager::instance(), &TransferManager::stateStream, this,
                [this](State state) { seen_ << state; });
        connect(controller_, &DialPanelController::notice, this,
                [this](const DialPanelNotice &notice) { bars_ << notice; });
        connect(&SipStateManager::instance(), &SipStateManager::stateChanged, this, [this](const SipState &published) {
            if (publishedStates_.isEmpty() || publishedStates_.last() != published.callState)
                publishedStates_ << published.callState;
        });

        startPeer(FarEnd::customer, QStringLiteral("1002"), 880);
        startPeer(FarEnd::colleague, QStringLiteral("1003"), 660);
        startPeer(FarEnd::other, QStringLiteral("1004"), 330);
        startPeer(FarEnd::listenIn, QStringLiteral("6084"), 220);

        service().setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service().registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                        kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                        QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([&] { return state().isRegistered; }, kamailio_));
        for (const auto &[who, peer] : peers_)
            QTRY_VERIFY_WITH_TIMEOUT(peer->isRegistered(), 10000);
    }

    void init() {
        CallHistoryRepository::instance().reset();
        // States the transfer manager still has to tell (queued) belong to the last test.
        QCoreApplication::sendPostedEvents(&TransferManager::instance(), QEvent::MetaCall);
        bars_.clear();
        seen_.clear();
        publishedStates_.clear();
        gated_ = false;
        // The agent's rights as the workspace's permission poll would have left them.
        currentUserPermissions().setValue({QStringLiteral("phone")});
        for (const auto &[who, peer] : peers_) {
            peer->autoAnswer = true;
            peer->refuseReoffers = false;
            peer->reofferDelay = std::chrono::milliseconds(0);
        }
    }

    void cleanup() {
        telephony_test::endTheAgentsCall(*controller_);
        if (QTest::currentTestFailed())
            return;
        // The phone's published state comes back to none once its last call is over. A row that
        // leaves the SIP service on a call fails here, and the call is ended so that the next row
        // starts from an idle phone.
        const bool idle =
            QTest::qWaitFor([] { return published() == UnifiedCallState::none && !service().hasActiveCall(); }, 5000);
        const QString left = nameOf(published());
        if (!idle)
            await(service().endCall());
        QVERIFY2(idle, qPrintable(QStringLiteral("published call state %1").arg(left)));
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), false));
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer_forced"), false));
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
        await(AudioDeviceService::instance().setPreferredInputDevice(QString()));
        for (const auto &[who, peer] : peers_) {
            for (const sip::CallPtr &call : peer->agent().calls()) {
                if (!call->isEnded())
                    call->hangup();
            }
            QTRY_VERIFY_WITH_TIMEOUT(peer->agent().calls().isEmpty(), 5000);
        }
    }

    void everyCallKeepsItsPlace_data() {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<Bars>("shownBars");        // the red and orange bars, in order
        QTest::addColumn<bool>("secondCallerBusy"); // the other caller was refused with 486
        QTest::addColumn<int>("rings");             // incoming calls that rang
        QTest::addColumn<int>("refersByAgent");     // REFERs the agent's phone sent to a far end
        QTest::addColumn<int>("refersTaken");       // REFERs the far ends took in all
        QTest::addColumn<FarEnd>("talksTo");        // who hears the agent at the end, if anyone
        QTest::addColumn<QString>("recordNumber");  // empty: no number checked
        QTest::addColumn<QString>("recordDirection");
        QTest::addColumn<QString>("recordStatus"); // empty: no record

        const QString in = QStringLiteral("Incoming");
        const QString out = QStringLiteral("Outgoing");
        const QString answered = QStringLiteral("ANSWERED");
        const QString unanswered = QStringLiteral("NO ANSWER");
        const Bars none;
        using K = DialPanelNoticeKind;
        // clang-format off
        QTest::newRow("colleague's attended transfer arrives")
            << Scenario::replacesFromColleague << none << false << 1 << 0 << 1 << FarEnd::customer
            << "1002" << in << answered;
        QTest::newRow("colleague's attended transfer arrives while a hold is pending")
            << Scenario::holdPendingAtReplaces << none << false << 1 << 0 << 1 << FarEnd::customer
            << "1002" << in << answered;
        QTest::newRow("customer's REFER is followed")
            << Scenario::referFromCustomer << none << false << 1 << 0 << 0 << FarEnd::colleague
            << "1003" << in << answered;
        QTest::newRow("second caller during a call of the SIP service")
            << Scenario::busyDuringServiceCall << none << true << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        // Which number a consultation leaves on the record is the consultation rules' own matter.
        QTest::newRow("consultation ends during a call of the SIP service")
            << Scenario::consultationEndsDuringServiceCall << none << false << 0 << 0 << 0 << FarEnd::customer
            << "" << out << answered;
        QTest::newRow("second caller while an incoming call is transferred")
            << Scenario::busyDuringConsultationOfIncoming << none << true << 1 << 1 << 1 << FarEnd::nobody
            << "1002" << in << answered;
        QTest::newRow("second caller while an outgoing call is transferred")
            << Scenario::busyDuringConsultationOfOutgoing << none << true << 0 << 1 << 1 << FarEnd::nobody
            << "1002" << out << answered;
        QTest::newRow("held customer hangs up during the consultation")
            << Scenario::heldCustomerLeavesConsultation << none << false << 0 << 0 << 0 << FarEnd::colleague
            << "1003" << out << answered;
        QTest::newRow("call asked for by another view during a call")
            << Scenario::callRequestedDuringCall << Bars{K::finishCurrentCall} << false << 0 << 0 << 0
            << FarEnd::colleague << "1003" << out << answered;
        QTest::newRow("agent holds: the customer hears silence until the resume")
            << Scenario::agentHolds << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("held customer hears nothing of the consultation")
            << Scenario::consultationHidesTheHeld << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("mute kept across hold and resume")
            << Scenario::muteKeptAcrossHold << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("microphone switched while the customer is held")
            << Scenario::microphoneSwitchedWhileHeld << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("agent's hold refused")
            << Scenario::holdRefused << Bars{K::holdFailed} << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("agent's hold while the SIP server is down")
            << Scenario::holdDuringOutage << Bars{K::holdFailed} << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("agent's resume while the SIP server is down")
            << Scenario::resumeDuringOutage << Bars{K::resumeFailed} << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("agent's resume refused")
            << Scenario::resumeRefused << Bars{K::resumeFailed} << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("far end holds")
            << Scenario::farEndHolds << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("attended transfer whose hold is refused")
            << Scenario::transferHoldRefused << Bars{K::transferFailed} << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("resume refused after a cancelled transfer")
            << Scenario::resumeRefusedAfterCancel << Bars{K::resumeFailed} << false << 0 << 0 << 0
            << FarEnd::customer << "1002" << out << answered;
        QTest::newRow("transfer dialog submitted after its call gave way to another")
            << Scenario::transferDialogOutlivesItsCall << Bars{K::noCallToTransfer} << false << 1 << 0 << 0
            << FarEnd::other << "1004" << in << answered;
        QTest::newRow("microphone switched while muted")
            << Scenario::microphoneSwitchedWhileMuted << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("microphone switched during a consultation of a call of the SIP service")
            << Scenario::microphoneSwitchedWhileConsulting << none << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        QTest::newRow("second caller while the microphone opens")
            << Scenario::incomingCallWhileDialing << none << true << 0 << 0 << 0 << FarEnd::nobody
            << "1002" << out << unanswered;
        QTest::newRow("hang-up during Connecting...")
            << Scenario::hangUpWhileConnecting << none << false << 0 << 0 << 0 << FarEnd::nobody
            << "1002" << out << unanswered;
        QTest::newRow("call asked for by another view, hung up during Connecting...")
            << Scenario::requestedCallCancelledWhileConnecting << none << false << 0 << 0 << 0 << FarEnd::nobody
            << "1002" << out << unanswered;
        QTest::newRow("listen-in stopped while connecting")
            << Scenario::listenInStoppedWhileConnecting << none << false << 0 << 0 << 0 << FarEnd::listenIn
            << "6084" << out << answered;
        QTest::newRow("call button after a caller, 1003 typed")
            << Scenario::callButtonAfterCaller << none << false << 1 << 0 << 0 << FarEnd::nobody
            << "1003" << out << unanswered;
        QTest::newRow("call button after a caller, field empty")
            << Scenario::callButtonWithEmptyField << Bars{K::emptyNumber} << false << 1 << 0 << 0
            << FarEnd::nobody << "1003" << out << unanswered;
        QTest::newRow("call the stack cannot place")
            << Scenario::unplacedCall << none << false << 0 << 0 << 0 << FarEnd::nobody << "" << "" << "";
        QTest::newRow("chosen microphone unplugged, the call goes out on the default one, said")
            << Scenario::chosenMicrophoneUnplugged << Bars{K::microphoneStandIn} << false << 0 << 0 << 0 << FarEnd::customer
            << "1002" << out << answered;
        // Only an account whose rights hold "phone" has a phone: any other caller is refused busy.
        QTest::newRow("caller before the account's rights are known")
            << Scenario::callBeforeAnyRights << none << true << 0 << 0 << 0 << FarEnd::nobody << "" << "" << "";
        QTest::newRow("caller to an account without the phone, auto-answer forced")
            << Scenario::callWithoutPhoneUnderAutoAnswer << none << true << 0 << 0 << 0 << FarEnd::nobody
            << "" << "" << "";
        QTest::newRow("caller to an agent with the phone, auto-answer forced")
            << Scenario::autoAnswerLockWithPhone << none << false << 1 << 0 << 0 << FarEnd::customer
            << "1002" << in << answered;
        // A call that began with the right keeps its place when another call takes it over; the next
        // caller finds no phone.
        QTest::newRow("colleague's attended transfer arrives after the phone right went")
            << Scenario::replacesAfterPhoneLost << none << true << 1 << 0 << 1 << FarEnd::nobody
            << "" << in << answered;
        QTest::newRow("customer's REFER is followed after the phone right went")
            << Scenario::referAfterPhoneLost << none << true << 1 << 0 << 0 << FarEnd::nobody
            << "" << in << answered;
        QTest::newRow("call asked for by another view without the phone")
            << Scenario::callRequestedWithoutPhone << none << false << 0 << 0 << 0 << FarEnd::colleague
            << "1003" << out << answered;
        QTest::newRow("listen-in asked for without the phone")
            << Scenario::listenInWithoutPhone << none << false << 0 << 0 << 0 << FarEnd::listenIn
            << "6084" << out << answered;
        // clang-format on
    }

    void everyCallKeepsItsPlace() {
        QFETCH(Scenario, scenario);
        QFETCH(Bars, shownBars);
        QFETCH(bool, secondCallerBusy);
        QFETCH(int, rings);
        QFETCH(int, refersByAgent);
        QFETCH(int, refersTaken);
        QFETCH(FarEnd, talksTo);
        QFETCH(QString, recordNumber);
        QFETCH(QString, recordDirection);
        QFETCH(QString, recordStatus);
        QSignalSpy rang(controller_, &DialPanelController::incomingCallStarted);
        const int refersBefore = this->refersTaken(false);
        const int agentRefersBefore = this->refersTaken(true);
        // The record's duration is at least the seconds the call had before the row's event (the
        // count pauses while the agent holds), and at most the seconds it lasted where a row
        // measures them. A call that ends before its first second counts as missed.
        int secondsBefore = 0;
        int secondsAtMost = INT_MAX;
        // What the agent's far end hears from the agent at the end: the call's tone, or the
        // microphone chosen during the call.
        double agentTone = 440;

        switch (scenario) {
        case Scenario::replacesFromColleague:
        case Scenario::holdPendingAtReplaces:
        case Scenario::replacesAfterPhoneLost: {
            const sip::CallPtr consultation = colleagueConsultsTheAgent();
            QVERIFY(consultation);
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 1, 3000);
            const sip::CallPtr replaced = controller_->currentCall();
            secondsBefore = state().callSeconds;
            const bool holdPending = scenario == Scenario::holdPendingAtReplaces;
            if (holdPending) {
                // The colleague takes its time over the agent's hold; the transfer comes first.
                colleague().reofferDelay = std::chrono::milliseconds(3000);
                controller_->toggleHold();
            }
            const bool rightLost = scenario == Scenario::replacesAfterPhoneLost;
            if (rightLost)
                currentUserPermissions().setValue({QStringLiteral("crm")});
            QVERIFY(colleague().transfer());
            QTRY_VERIFY_WITH_TIMEOUT(controller_->currentCall() != replaced, 8000);
            // The call's place is taken over: its timer goes on, it is not held.
            QVERIFY2(state().callSeconds >= secondsBefore,
                     qPrintable(QStringLiteral("%1 s shown, %2 s before").arg(state().callSeconds).arg(secondsBefore)));
            QVERIFY(!state().isOnHold);
            // The panel names the customer now on the line, not the colleague who handed them over.
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
            QTRY_VERIFY_WITH_TIMEOUT(replaced->isEnded(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(customer().currentCall()->isEstablished() &&
                                         customer().currentCall()->remoteIdentity() == QStringLiteral("1001"),
                                     5000);
            if (holdPending) {
                // No hold of the old call is left waiting on the new one: Hold and Resume work on it.
                QTRY_VERIFY_WITH_TIMEOUT(controller_->currentCall()->isEstablished(), 5000);
                QVERIFY(!state().isOnHold && !customer().currentCall()->isRemoteHold());
                controller_->toggleHold();
                QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold && customer().currentCall()->isRemoteHold(), 8000);
                controller_->toggleHold();
                QTRY_VERIFY_WITH_TIMEOUT(!state().isOnHold && !customer().currentCall()->isRemoteHold(), 8000);
            }
            if (rightLost)
                callOutlivesTheRight(FarEnd::customer);
            break;
        }
        case Scenario::referFromCustomer:
        case Scenario::referAfterPhoneLost: {
            customerCallsIn(true);
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 1, 3000);
            const sip::CallPtr referred = controller_->currentCall();
            secondsBefore = state().callSeconds;
            const bool rightLost = scenario == Scenario::referAfterPhoneLost;
            if (rightLost)
                currentUserPermissions().setValue({QStringLiteral("crm")});
            QVERIFY(customer().currentCall()->refer(QStringLiteral("1003")));
            QTRY_VERIFY_WITH_TIMEOUT(colleague().currentCall() && colleague().currentCall()->isEstablished(), 8000);
            // The customer leaves once the transfer is reported done.
            QTRY_VERIFY_WITH_TIMEOUT(referred->isEnded(), 8000);
            QVERIFY(controller_->currentCall() != referred);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1003")));
            if (rightLost)
                callOutlivesTheRight(FarEnd::colleague);
            break;
        }
        case Scenario::busyDuringServiceCall:
            callUpThroughTheService();
            QVERIFY(hears(FarEnd::customer, 440));
            otherCallerTries();
            break;
        case Scenario::consultationEndsDuringServiceCall:
            callUpThroughTheService();
            QVERIFY(consulting());
            QVERIFY(colleague().hangup());
            QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!customer().currentCall()->isRemoteHold(), 5000);
            break;
        case Scenario::busyDuringConsultationOfIncoming:
        case Scenario::busyDuringConsultationOfOutgoing: {
            // Only the transfer's own outgoing INVITE is the consultation: the other caller gets 486
            // and never rings, auto-answer leaves the held customer alone, and the consultation's
            // events leave the held call's number, direction and timer as they are.
            const bool cameIn = scenario == Scenario::busyDuringConsultationOfIncoming;
            await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), true));
            if (cameIn)
                customerCallsIn(false);
            else
                callUp(customer(), QStringLiteral("1002"));
            QElapsedTimer up;
            up.start();
            const sip::CallPtr original = controller_->currentCall();
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 3, 5000);
            secondsBefore = state().callSeconds;
            const DialPanelState before = state();
            QVERIFY(consulting());
            otherCallerTries();
            QVERIFY(!controller_->isRingtonePlaying());
            QCOMPARE(controller_->currentCall(), original);
            QVERIFY(state().isAttendedTransferActive && !state().isRinging);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
            QCOMPARE(state().callDirection,
                     std::optional<QString>(cameIn ? QStringLiteral("incoming") : QStringLiteral("outgoing")));
            QCOMPARE(state().callerDisplayName, before.callerDisplayName);
            QCOMPARE(state().remoteIdentity, before.remoteIdentity);
            // The consultation's answer does not restart the customer's timer.
            QVERIFY2(state().callSeconds >= secondsBefore,
                     qPrintable(QStringLiteral("%1 s shown, %2 s before").arg(state().callSeconds).arg(secondsBefore)));
            QVERIFY(customer().currentCall()->isRemoteHold() && customer().currentCall()->isEstablished());
            QVERIFY(colleague().currentCall()->isEstablished());

            controller_->completeAttendedTransfer();
            QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 10000);
            QCOMPARE(seen_.mid(seen_.indexOf(State::completing)),
                     (QList<State>{State::completing, State::completed, State::idle}));
            QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
            secondsAtMost = int(up.elapsed() / 1000) + 1;
            QTRY_VERIFY_WITH_TIMEOUT(customer().currentCall()->isEstablished() &&
                                         customer().currentCall()->remoteIdentity() == QStringLiteral("1003"),
                                     5000);
            QCOMPARE(colleague().currentCall()->remoteIdentity(), QStringLiteral("1002"));
            break;
        }
        case Scenario::heldCustomerLeavesConsultation: {
            callUp(customer(), QStringLiteral("1002"));
            const sip::CallPtr consultation = consulting();
            QVERIFY(consultation);
            QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 5000);
            // The panel follows the call through the hand-over: it never sees the call end.
            bool callLeftThePanel = false;
            const QMetaObject::Connection watch =
                connect(controller_, &CubitBase::stateChanged, this, [&] { callLeftThePanel |= !state().callLive(); });
            const auto unwatch = qScopeGuard([&] { disconnect(watch); });
            QVERIFY(customer().hangup());
            QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 5000);
            QVERIFY(seen_.contains(State::failed));
            QTRY_COMPARE_WITH_TIMEOUT(controller_->currentCall(), consultation, 5000);
            QVERIFY(!callLeftThePanel);
            // The customer's call is written once, when it ends.
            QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 5000);
            QCOMPARE(records().first().phoneNumber, std::optional<QString>(QStringLiteral("1002")));
            CallHistoryRepository::instance().reset();
            // The agent stays with the colleague, on an ordinary call.
            QTRY_COMPARE_WITH_TIMEOUT(controller_->currentCall(), consultation, 5000);
            QVERIFY(!state().isAttendedTransferActive && !state().isOnHold);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1003")));
            QVERIFY(controller_->hasLocalStream());
            break;
        }
        case Scenario::callRequestedDuringCall: {
            // Numbers hidden: a call another view asks for carries a name for that call alone.
            await(SharedPref::preferences().setBool(QStringLiteral("showCid"), false));
            callUp(customer(), QStringLiteral("1002"));
            const sip::CallPtr first = controller_->currentCall();
            const int toColleague = colleague().incomingCalls();
            waitPastDebounce();
            dialpadService().requestCall(QStringLiteral("1003"), QStringLiteral("Amira Haddad"));
            QCOMPARE(controller_->currentCall(), first);
            QVERIFY(state().callConfirmed && !state().isOnHold);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
            QVERIFY(controller_->hasLocalStream());
            QVERIFY(hears(FarEnd::customer, 440));
            controller_->hangup();
            QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
            CallHistoryRepository::instance().reset();
            // Marker: the agent's own next call reaches 1003 after any INVITE of the refused
            // request would have; it does not carry the refused request's name.
            callUp(colleague(), QStringLiteral("1003"));
            QCOMPARE(colleague().incomingCalls() - toColleague, 1);
            QVERIFY2(state().headline() != QStringLiteral("Amira Haddad"), qPrintable(state().headline()));
            break;
        }
        case Scenario::agentHolds: {
            callUp(customer(), QStringLiteral("1002"));
            QVERIFY(hears(FarEnd::customer, 440));
            toggleHoldAndWait(true);
            QVERIFY(hearsSilence(FarEnd::customer));
            // Hold is the call's, not the microphone's: no mute shown, the track still on.
            media::PeerConnection *leg = service().livePeerConnection();
            QVERIFY(!state().isMuted && leg && leg->senderTrack()->enabled());
            secondsBefore = state().callSeconds;
            toggleHoldAndWait(false);
            QVERIFY(!state().isMuted);
            break;
        }
        case Scenario::consultationHidesTheHeld: {
            callUp(customer(), QStringLiteral("1002"));
            QVERIFY(consulting());
            // The colleague hears the agent; the customer, held, hears none of it.
            QVERIFY(hears(FarEnd::colleague, 440));
            QVERIFY(hearsSilence(FarEnd::customer));
            controller_->cancelAttendedTransfer();
            QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!customer().currentCall()->isRemoteHold(), 5000);
            break;
        }
        case Scenario::muteKeptAcrossHold: {
            callUp(customer(), QStringLiteral("1002"));
            // Mute pressed during a hold still holds after the resume.
            toggleHoldAndWait(true);
            controller_->toggleMute();
            QVERIFY(state().isMuted);
            toggleHoldAndWait(false);
            QVERIFY(state().isMuted);
            QVERIFY(hearsSilence(FarEnd::customer));
            // Muted before a hold: the hold and resume leave the mute as it was.
            toggleHoldAndWait(true);
            QVERIFY(state().isMuted);
            toggleHoldAndWait(false);
            QVERIFY(state().isMuted);
            QVERIFY(hearsSilence(FarEnd::customer));
            secondsBefore = state().callSeconds;
            controller_->toggleMute();
            QVERIFY(!state().isMuted);
            break;
        }
        case Scenario::microphoneSwitchedWhileHeld: {
            callUp(customer(), QStringLiteral("1002"));
            toggleHoldAndWait(true);
            await(AudioDeviceService::instance().setPreferredInputDevice(QStringLiteral("mic880")));
            QVERIFY(hearsSilence(FarEnd::customer));
            QVERIFY(!state().isMuted);
            secondsBefore = state().callSeconds;
            toggleHoldAndWait(false);
            agentTone = 880;
            break;
        }
        case Scenario::holdRefused: {
            callUp(customer(), QStringLiteral("1002"));
            customer().refuseReoffers = true;
            const int refusedBefore = customer().refusedReoffers();
            controller_->toggleHold();
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::holdFailed).size(), 1, 8000);
            QCOMPARE(bars(DialPanelNoticeKind::holdFailed).first(), named(CallProblem::notSupported));
            QCOMPARE(state().audioMarks(), QList<CallAudioMark>{CallAudioMark::holdRefused});
            QCOMPARE(customer().refusedReoffers(), refusedBefore + 1);
            QVERIFY(!state().isOnHold && !controller_->currentCall()->isOnHold() &&
                    !customer().currentCall()->isRemoteHold());
            secondsBefore = state().callSeconds; // the count goes on
            break;
        }
        case Scenario::holdDuringOutage: {
            callUp(customer(), QStringLiteral("1002"));
            std::optional<KamailioServer::Outage> outage;
            QVERIFY(serverGone(outage));
            controller_->toggleHold();
            // Refused at once, and said: the customer still hears the agent.
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::holdFailed).size(), 1, 2000);
            QCOMPARE(bars(DialPanelNoticeKind::holdFailed).first(), named(CallProblem::noConnection));
            QVERIFY(!state().isOnHold && !controller_->currentCall()->isOnHold());
            QVERIFY(hears(FarEnd::customer, 440));
            secondsBefore = state().callSeconds; // the count goes on
            QVERIFY(serverBack(outage));
            break;
        }
        case Scenario::resumeDuringOutage: {
            callUp(customer(), QStringLiteral("1002"));
            toggleHoldAndWait(true);
            secondsBefore = state().callSeconds;
            std::optional<KamailioServer::Outage> outage;
            QVERIFY(serverGone(outage));
            QElapsedTimer sinceResume;
            sinceResume.start();
            controller_->toggleHold();
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::resumeFailed).size(), 1, 2000);
            QCOMPARE(bars(DialPanelNoticeKind::resumeFailed).first(), named(CallProblem::noConnection));
            QVERIFY(state().isOnHold && controller_->currentCall()->isOnHold());
            QVERIFY(hearsSilence(FarEnd::customer));
            // Well past the time a request waits for its answer (64*T1, 32 s): the call is still
            // there on both ends, held and silent, and nothing more was said.
            QTest::qWait(int(std::max<qint64>(0, 40000 - sinceResume.elapsed())));
            QVERIFY(state().isInCall && state().isOnHold && controller_->currentCall() &&
                    !controller_->currentCall()->isEnded());
            QVERIFY(customer().currentCall() && !customer().currentCall()->isEnded());
            QVERIFY(hearsSilence(FarEnd::customer));
            QCOMPARE(bars_.size(), 1);
            QCOMPARE(state().callSeconds, secondsBefore);
            QVERIFY(serverBack(outage));
            // Resume works again, with sound both ways at once.
            toggleHoldAndWait(false);
            QVERIFY(legHears(
                service().livePeerConnection(), [](const media_test::ToneProbe &probe) { return probe.hears(880); },
                "the agent"));
            break;
        }
        case Scenario::resumeRefused: {
            callUp(customer(), QStringLiteral("1002"));
            controller_->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 8000);
            QVERIFY(customer().currentCall()->isRemoteHold());
            secondsBefore = state().callSeconds;
            customer().refuseReoffers = true;
            const int refusedBefore = customer().refusedReoffers();
            controller_->toggleHold();
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::resumeFailed).size(), 1, 8000);
            QCOMPARE(bars(DialPanelNoticeKind::resumeFailed).first(), named(CallProblem::notSupported));
            QCOMPARE(state().audioMarks(), QList<CallAudioMark>{CallAudioMark::resumeRefused});
            QCOMPARE(customer().refusedReoffers(), refusedBefore + 1);
            QVERIFY(state().isOnHold && controller_->currentCall()->isOnHold() &&
                    customer().currentCall()->isRemoteHold());
            // Still held, so still silent.
            QVERIFY(hearsSilence(FarEnd::customer));
            QCOMPARE(state().callSeconds, secondsBefore);
            // Once the far end takes it, the resume goes through and the count goes on from there.
            customer().refuseReoffers = false;
            controller_->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(!state().isOnHold, 8000);
            break;
        }
        case Scenario::farEndHolds: {
            callUp(customer(), QStringLiteral("1002"));
            media::PeerConnection *customerLeg = farMedia_->peerConnectionFor(streams_.at(FarEnd::customer));
            QVERIFY(customerLeg);
            media_test::ToneProbe customerHears;
            QVERIFY(customer().hold());
            QTRY_VERIFY_WITH_TIMEOUT(state().isRemoteHold, 8000);
            // The customer's phone holds the agent: it sends silence, and the agent sends nothing.
            customerLeg->remoteTrack()->addSink(&customerHears);
            const auto detach = qScopeGuard([&] { customerLeg->remoteTrack()->removeSink(&customerHears); });
            QVERIFY(agentHearsSilence());
            // The agent's audio sent before the hold was taken may still drain, at a loaded machine's pace; after it,
            // nothing but silence. The probe keeps its last samples once nothing more comes, so their loudness says
            // nothing of now: it is asked when sound last came.
            QTRY_VERIFY2_WITH_TIMEOUT(customerHears.quietFor(std::chrono::milliseconds(500)),
                                      qPrintable(QStringLiteral("the holding customer hears %1 Hz at %2")
                                                     .arg(customerHears.frequency())
                                                     .arg(customerHears.rms())),
                                      5000);
            // Theirs, not the agent's: no Resume for the agent, the count goes on.
            QVERIFY(!state().isOnHold && !controller_->currentCall()->isOnHold());
            secondsBefore = state().callSeconds;
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds > secondsBefore, 3000);
            QVERIFY(customer().unhold());
            QTRY_VERIFY_WITH_TIMEOUT(!state().isRemoteHold, 8000);
            QVERIFY(!state().isOnHold);
            break;
        }
        case Scenario::transferHoldRefused: {
            callUp(customer(), QStringLiteral("1002"));
            const sip::CallPtr agentCall = controller_->currentCall();
            customer().refuseReoffers = true;
            const int toColleague = colleague().incomingCalls();
            controller_->handleAttendedTransfer(QStringLiteral("1003"));
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::transferFailed).size(), 1, 8000);
            QCOMPARE(bars(DialPanelNoticeKind::transferFailed).first(), named(CallProblem::notSupported));
            QTRY_COMPARE_WITH_TIMEOUT(seen_, (QList<State>{State::holdingOriginal, State::failed, State::idle}), 3000);
            QVERIFY(!TransferManager::instance().currentSession());
            QVERIFY(!state().isAttendedTransferActive && !state().isOnHold && state().isInCall);
            QCOMPARE(controller_->currentCall(), agentCall);
            // No consultation INVITE reached the colleague; the customer was never held.
            QCOMPARE(colleague().incomingCalls(), toColleague);
            QVERIFY(!customer().currentCall()->isRemoteHold());
            break;
        }
        case Scenario::resumeRefusedAfterCancel: {
            callUp(customer(), QStringLiteral("1002"));
            QVERIFY(consulting());
            customer().refuseReoffers = true;
            const int refusedBefore = customer().refusedReoffers();
            controller_->cancelAttendedTransfer();
            QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(colleague().currentCall()->isEnded(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(customer().refusedReoffers(), refusedBefore + 1, 8000);
            // Still held, and shown so, until a resume is confirmed.
            QVERIFY(customer().currentCall()->isRemoteHold());
            QVERIFY(state().isInCall && state().isOnHold && !state().isAttendedTransferActive);
            secondsBefore = state().callSeconds;
            customer().refuseReoffers = false;
            controller_->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(!state().isOnHold, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(!customer().currentCall()->isRemoteHold(), 5000);
            break;
        }
        case Scenario::transferDialogOutlivesItsCall: {
            // The dialog is opened for the customer's call, which ends; auto-answer takes the next caller.
            await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), true));
            callUp(customer(), QStringLiteral("1002"));
            controller_->transferCall();
            QVERIFY(controller_->isTransferDialogCallCurrent());
            QVERIFY(customer().hangup());
            QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
            QVERIFY(!controller_->isTransferDialogCallCurrent());
            CallHistoryRepository::instance().reset();
            QVERIFY(other().call(QStringLiteral("1001")));
            QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(other().currentCall()->isEstablished(), 5000);
            const sip::CallPtr next = controller_->currentCall();
            const int toColleague = colleague().incomingCalls();
            controller_->transferFromDialog(QStringLiteral("1003"), false);
            // Nobody is transferred: the new caller stays with the agent.
            QCOMPARE(controller_->currentCall(), next);
            QCOMPARE(colleague().incomingCalls(), toColleague);
            break;
        }
        case Scenario::microphoneSwitchedWhileMuted: {
            callUp(customer(), QStringLiteral("1002"));
            QVERIFY(hears(FarEnd::customer, 440));
            controller_->toggleMute();
            QVERIFY(state().isMuted);
            media::PeerConnection *leg = service().livePeerConnection();
            QVERIFY(leg && !leg->senderTrack()->enabled());
            await(AudioDeviceService::instance().setPreferredInputDevice(QStringLiteral("mic880")));
            // The new microphone is muted as the old one was: the customer hears nothing of it.
            QVERIFY(leg->senderTrack() != nullptr);
            QVERIFY(!leg->senderTrack()->enabled());
            QVERIFY(state().isMuted);
            QVERIFY(hearsSilence(FarEnd::customer));
            // Mute again un-mutes, and the customer hears the new microphone.
            controller_->toggleMute();
            QVERIFY(!state().isMuted && leg->senderTrack()->enabled());
            agentTone = 880;
            break;
        }
        case Scenario::microphoneSwitchedWhileConsulting:
            callUpThroughTheService();
            QVERIFY(consulting());
            await(AudioDeviceService::instance().setPreferredInputDevice(QStringLiteral("mic880")));
            QVERIFY(hears(FarEnd::colleague, 880));
            controller_->cancelAttendedTransfer();
            QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!customer().currentCall()->isRemoteHold(), 5000);
            // The held call's leg was switched too: the customer hears the new microphone.
            agentTone = 880;
            break;
        case Scenario::incomingCallWhileDialing:
        case Scenario::hangUpWhileConnecting:
        case Scenario::requestedCallCancelledWhileConnecting: {
            // Between the click and the INVITE (the microphone check and capture) the phone is busy;
            // a hang-up cancels the dial and no INVITE goes out.
            const bool cancelled = scenario != Scenario::incomingCallWhileDialing;
            const bool requested = scenario == Scenario::requestedCallCancelledWhileConnecting;
            customer().autoAnswer = false;
            const int invitesBefore = customer().incomingCalls();
            gated_ = true;
            if (requested) {
                // Numbers hidden: the name the request carries is for its own call alone.
                await(SharedPref::preferences().setBool(QStringLiteral("showCid"), false));
                waitPastDebounce();
                dialpadService().requestCall(QStringLiteral("1002"), QStringLiteral("Amira Haddad"));
            } else {
                dial(QStringLiteral("1002"));
            }
            QTRY_VERIFY(state().isConnecting);
            QVERIFY(!controller_->currentCall());
            if (cancelled) {
                controller_->hangup();
                QVERIFY(!state().isConnecting && !state().isInCall && !state().isPlacingCall);
            } else {
                otherCallerTries();
                QVERIFY(!controller_->isRingtonePlaying() && !state().isRinging);
                QVERIFY(!controller_->currentCall());
                // The refused caller is no call of the phone's: the SIP service published nothing.
                QVERIFY2(publishedStates_.isEmpty(), qPrintable(publishedText()));
            }
            const int opensBefore = microphoneOpens_;
            openGate();
            QCOMPARE(microphoneOpens_ - opensBefore, cancelled ? 0 : 1);
            if (cancelled) {
                // Marker: the next dial's INVITE reaches the far end after the cancelled one would have.
                QVERIFY(!state().isConnecting && !state().isInCall);
                QVERIFY(!controller_->hasLocalStream());
                dial(QStringLiteral("1002"));
            }
            QTRY_COMPARE_WITH_TIMEOUT(customer().lastState(), sip::CallState::Progress, 5000);
            QCOMPARE(customer().incomingCalls() - invitesBefore, 1);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
            QVERIFY(state().isConnecting && !state().isRinging);
            // The agent's own call is not shown as the cancelled request's contact.
            QVERIFY2(state().headline() != QStringLiteral("Amira Haddad"), qPrintable(state().headline()));
            controller_->hangup();
            QTRY_VERIFY_WITH_TIMEOUT(customer().currentCall()->isEnded(), 5000);
            break;
        }
        case Scenario::listenInStoppedWhileConnecting: {
            const int invitesBefore = listenIn().incomingCalls();
            waitPastDebounce();
            gated_ = true;
            SpyCallService::instance().requestStart(SpyTarget{QStringLiteral("0100"), QStringLiteral("78"),
                                                              QStringLiteral("inbound"), QStringLiteral("k")});
            QTRY_VERIFY(state().isConnecting);
            SpyCallService::instance().requestStop();
            QVERIFY(!state().isSpyMode && !state().isConnecting && !state().isInCall);
            const int opensBefore = microphoneOpens_;
            openGate();
            QCOMPARE(microphoneOpens_, opensBefore);
            QVERIFY(!state().isConnecting && !state().isInCall);
            // Marker: a call to the service now reaches it after the stopped dial's INVITE would have.
            callUp(listenIn(), QStringLiteral("6084"));
            QCOMPARE(listenIn().incomingCalls() - invitesBefore, 1);
            QCOMPARE(SpyCallService::instance().state().phase, SpyPhase::idle);
            break;
        }
        case Scenario::callButtonAfterCaller:
        case Scenario::callButtonWithEmptyField: {
            // The call button dials what the field shows, not the last caller; an empty field dials nothing.
            const QString typed = scenario == Scenario::callButtonAfterCaller ? QStringLiteral("1003") : QString();
            controller_->setNumber(typed);
            QVERIFY(customer().call(QStringLiteral("1001")));
            QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
            QVERIFY(customer().hangup()); // CANCEL
            QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
            QCOMPARE(state().numberText, typed);
            const int toCustomer = customer().incomingCalls();
            const int toColleague = colleague().incomingCalls();
            colleague().autoAnswer = false;
            waitPastDebounce();
            controller_->placeCall();
            if (typed.isEmpty()) {
                QVERIFY(!state().isConnecting);
                // Marker: a call to 1003 reaches its far end after any INVITE of the refused click would have.
                dial(QStringLiteral("1003"));
            }
            QTRY_COMPARE_WITH_TIMEOUT(colleague().lastState(), sip::CallState::Progress, 5000);
            QCOMPARE(colleague().incomingCalls() - toColleague, 1);
            QCOMPARE(customer().incomingCalls() - toCustomer, 0);
            controller_->hangup();
            QTRY_VERIFY_WITH_TIMEOUT(colleague().currentCall()->isEnded(), 5000);
            break;
        }
        case Scenario::callBeforeAnyRights:
        case Scenario::callWithoutPhoneUnderAutoAnswer: {
            // Refused at once, before anything of a call: nothing rings, nothing answers, no
            // microphone opens and the SIP service publishes no call.
            if (scenario == Scenario::callBeforeAnyRights) {
                currentUserPermissions().setValue({});
            } else {
                currentUserPermissions().setValue({QStringLiteral("crm"), QStringLiteral("reporting")});
                await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer_forced"), true));
            }
            otherCallerTries();
            QVERIFY(!controller_->currentCall() && !state().isInCall && !state().isRinging);
            QVERIFY(!controller_->isRingtonePlaying());
            QVERIFY(!controller_->hasLocalStream() && !service().liveLocalStream());
            QVERIFY2(publishedStates_.isEmpty(), qPrintable(publishedText()));
            QVERIFY(!service().hasActiveCall());
            break;
        }
        case Scenario::autoAnswerLockWithPhone:
            await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer_forced"), true));
            customerCallsIn(false);
            break;
        case Scenario::callRequestedWithoutPhone: {
            currentUserPermissions().setValue({QStringLiteral("crm"), QStringLiteral("leads.browse")});
            const int toCustomer = customer().incomingCalls();
            dialpadService().requestCall(QStringLiteral("1002"));
            QVERIFY(!state().isPlacingCall && !state().isConnecting && !state().isInCall);
            // Marker: with the phone back, a call to 1003 reaches its far end after any INVITE of the
            // request would have.
            currentUserPermissions().setValue({QStringLiteral("phone")});
            callUp(colleague(), QStringLiteral("1003"));
            QCOMPARE(customer().incomingCalls() - toCustomer, 0);
            break;
        }
        case Scenario::listenInWithoutPhone: {
            currentUserPermissions().setValue({QStringLiteral("reporting.dashboard.calls")});
            const int invitesBefore = listenIn().incomingCalls();
            QSignalSpy hub(&SpyCallService::instance(), &SpyCallService::stateChanged);
            SpyCallService::instance().requestStart(SpyTarget{QStringLiteral("0100"), QStringLiteral("78"),
                                                              QStringLiteral("inbound"), QStringLiteral("k")});
            QVERIFY(!state().isSpyMode && !state().isConnecting && !state().isInCall);
            QCOMPARE(hub.count(), 0);
            QCOMPARE(SpyCallService::instance().state().phase, SpyPhase::idle);
            // Marker: with the phone back, a call to the service reaches it after any INVITE of the
            // request would have.
            currentUserPermissions().setValue({QStringLiteral("phone")});
            callUp(listenIn(), QStringLiteral("6084"));
            QCOMPARE(listenIn().incomingCalls() - invitesBefore, 1);
            break;
        }
        case Scenario::unplacedCall: {
            // No SIP address can be made of the target: the stream opened for it is released at once.
            QSignalSpy streams(&service(), &SipUaService::liveLocalStreamChanged);
            QVERIFY_THROWS_EXCEPTION(std::exception, await(service().makeCall(QStringLiteral("10 02<"))));
            QVERIFY(!service().liveLocalStream());
            QCOMPARE(streams.count(), 2);
            const media::MediaStreamPtr opened = streams.first().first().value<media::MediaStreamPtr>();
            QVERIFY(opened);
            QCOMPARE(opened->getAudioTracks().first()->readyState(), media::MediaStreamTrack::ReadyState::Ended);
            QVERIFY(!service().hasActiveCall());
            break;
        }
        case Scenario::chosenMicrophoneUnplugged: {
            // Here the microphone check and the call's stream are the program's own, on the chosen
            // device, not the rows' tone.
            const auto backToTheTone = qScopeGuard([this] { useTheRowsMicrophone(); });
            controller_->setStreamOpener([] { return MediaEngineProvider::engine().getUserMedia(); });
            controller_->setMicrophonePermission([]() -> QCoro::Task<bool> {
                const DesktopPermissionStatus status =
                    co_await DesktopPermissionService::instance().requestMicrophonePermission();
                co_return status == DesktopPermissionStatus::unknown || status == DesktopPermissionStatus::granted;
            });
            const QString feed =
                pulse_->pactl({"load-module", "module-null-sink", "sink_name=call_headset_feed"}).trimmed();
            const auto unloadFeed = qScopeGuard([this, feed] { pulse_->pactl({"unload-module", feed}); });
            const QString headset = pulse_
                                        ->pactl({"load-module", "module-remap-source", "source_name=call_headset",
                                                 "master=call_headset_feed.monitor"})
                                        .trimmed();
            QTRY_VERIFY(MediaEngineProvider::engine().setInputDevice(QStringLiteral("call_headset")));
            await(AudioDeviceService::instance().setPreferredInputDevice(QStringLiteral("call_headset")));
            QCOMPARE(MediaEngineProvider::engine().inputDeviceId(), QStringLiteral("call_headset"));
            waitPastDebounce();
            // Unplugged, the other microphone the default, and Call pressed before the device list
            // has heard of either.
            pulse_->pactl({"set-default-source", "mic880"});
            pulse_->pactl({"unload-module", headset});
            controller_->setNumber(QStringLiteral("1002"));
            controller_->placeCall();
            QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(customer().currentCall() && customer().currentCall()->isEstablished(), 5000);
            // The panel names the microphone the call uses, as the sound settings do.
            QCOMPARE(bars(DialPanelNoticeKind::microphoneStandIn),
                     QStringList{pulse_->description("sources", "mic880")});
            agentTone = 880;
            break;
        }
        }
        if (QTest::currentTestFailed())
            return;

        // On the wire: the other caller refused with 486 or never calling; the REFERs sent and taken.
        if (secondCallerBusy) {
            QVERIFY(other().currentCall() && other().currentCall()->isEnded());
            QCOMPARE(other().currentCall()->endCause(), QStringLiteral("Busy Here"));
        }
        QCOMPARE(this->refersTaken(true) - agentRefersBefore, refersByAgent);
        QCOMPARE(this->refersTaken(false) - refersBefore, refersTaken);
        // What the agent sees: only the calls that came in rang, nothing rings now, and the bars.
        QCOMPARE(rang.count(), rings);
        QVERIFY(!state().isRinging && !controller_->isRingtonePlaying());
        QVERIFY2(shownKinds() == shownBars, qPrintable(QStringLiteral("bars shown: %1").arg(barsText())));

        if (talksTo != FarEnd::nobody) {
            // The one call is up: its far end hears the agent, its timer goes on, the phone's
            // published state is the call's, and nothing is written before it ends.
            QVERIFY(hears(talksTo, agentTone));
            QVERIFY(state().isInCall && state().callConfirmed && !state().isOnHold);
            QVERIFY(!state().isAttendedTransferActive);
            QVERIFY(controller_->currentCall() && !controller_->currentCall()->isEnded());
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds > secondsBefore, 3000);
            QCOMPARE(published(), UnifiedCallState::active);
            QVERIFY(service().hasActiveCall());
            QVERIFY(records().isEmpty());
            QVERIFY(peers_.at(talksTo)->hangup());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);

        if (recordStatus.isEmpty()) {
            QVERIFY(records().isEmpty());
            return;
        }
        QCOMPARE(records().size(), 1);
        const CallHistoryItem record = records().first();
        if (!recordNumber.isEmpty())
            QCOMPARE(record.phoneNumber.value_or(QString()), recordNumber);
        QCOMPARE(record.direction.value_or(QString()), recordDirection);
        QCOMPARE(record.status.value_or(QString()), recordStatus);
        const int seconds = record.duration.value_or(QString()).toInt();
        QVERIFY2(seconds >= secondsBefore && seconds <= secondsAtMost,
                 qPrintable(QStringLiteral("%1 s recorded, %2 s before, at most %3 s")
                                .arg(seconds)
                                .arg(secondsBefore)
                                .arg(secondsAtMost)));
    }

    void cleanupTestCase() {
        peers_.clear();
        await(SipServiceFactory::instance().unregister());
        mic880_.reset();
    }
};

QTEST_GUILESS_MAIN(CallPlacesTest)
#include "test_call_places.moc"
