#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "support/fake_clock.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/call.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <map>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
namespace sip = kivora::sip;
namespace media = kivora::media;
using server_test::await;
using State = AttendedTransferState;

// Transfers and listen-in as start-up wires them: the call controller and the transfer manager of
// agent 1001 on a private Kamailio, against demo extensions played by the scripted peer's phone:
// the caller 1002 (880 Hz), the target 1003 (660 Hz), a caller 1004 that refuses transfers, and the
// listen-in service 6084 that keeps the digits it receives.
class TransfersTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    KamailioServer kamailio_;
    DialPanelController *controller_ = nullptr;
    std::unique_ptr<PeerPhone> caller_;   // 1002
    std::unique_ptr<PeerPhone> target_;   // 1003
    std::unique_ptr<PeerPhone> refuser_;  // 1004
    std::unique_ptr<PeerPhone> listenIn_; // 6084
    QElapsedTimer sinceLastDial_;
    QList<State> seen_;
    // While gated, a dial waits at its microphone check until the gate opens.
    bool gated_ = false;
    QTimer gate_;

    QList<CallHistoryItem> records() const { return CallHistoryRepository::instance().items(); }
    QList<DialPanelNotice> bars_;
    std::map<QString, std::shared_ptr<sip::LocalMediaStream>> streams_; // each peer's tone

    std::unique_ptr<PeerPhone> startPeer(const QString &user, double tone, bool acceptRefer = true) {
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto stream = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(tone)).value());
        streams_[user] = stream;
        auto phone = std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), user, KamailioServer::password(user),
                                                             kamailio_.domain(), kamailio_.caFile()},
                                                 media, stream);
        phone->acceptRefer = acceptRefer;
        phone->answerDelay = std::chrono::milliseconds(200);
        phone->start();
        return phone;
    }

    const DialPanelState &state() const { return controller_->state(); }

    // The red bars of `kind` shown so far, by their detail.
    QStringList bars(DialPanelNoticeKind kind) const {
        QStringList details;
        for (const DialPanelNotice &bar : bars_) {
            if (bar.kind == kind)
                details << bar.detail;
        }
        return details;
    }

    // Whether the newest leg of `user`'s phone hears `frequency` (440 Hz: the agent).
    bool peerHears(const QString &user, double frequency) {
        media::PeerConnection *leg = MediaEngineProvider::sipMediaEngine().peerConnectionFor(streams_.at(user));
        if (!leg)
            return false;
        media_test::ToneProbe probe;
        leg->remoteTrack()->addSink(&probe);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&probe); });
        const bool heard = QTest::qWaitFor([&] { return probe.hears(frequency); }, 8000);
        if (!heard)
            qWarning() << user << "hears" << probe.frequency() << "Hz";
        return heard;
    }

    // The agent calls `peer`, which answers; the call is up on both ends.
    void callUp(PeerPhone &peer, const QString &number) {
        if (sinceLastDial_.isValid())
            QTest::qWait(int(std::max<qint64>(0, 2100 - sinceLastDial_.elapsed())));
        sinceLastDial_.start();
        controller_->setNumber(number);
        controller_->placeCall();
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.currentCall() && peer.currentCall()->isEstablished(), 5000);
    }

    // An attended transfer from the panel with the target connected.
    const AttendedTransferSession *consulting() {
        controller_->handleAttendedTransfer(QStringLiteral("1003"));
        if (!state().isAttendedTransferActive)
            return nullptr;
        if (!QTest::qWaitFor([this] { return seen_.contains(State::consultationConnected); }, 8000) ||
            !QTest::qWaitFor([this] { return target_->currentCall() && target_->currentCall()->isEstablished(); },
                             5000))
            return nullptr;
        const auto &session = TransferManager::instance().currentSession();
        return session ? &*session : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        controller_ = telephony_test::startProductionPhone(kamailio_, dir_);
        QVERIFY(controller_);
        gate_.setSingleShot(true);
        controller_->setMicrophonePermission([this]() -> QCoro::Task<bool> {
            if (gated_)
                co_await qCoro(&gate_, &QTimer::timeout);
            co_return true;
        });
        TransferManager::instance().setStreamOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        connect(&TransferManager::instance(), &TransferManager::stateStream, this,
                [this](State state) { seen_ << state; });
        connect(controller_, &DialPanelController::notice, this,
                [this](const DialPanelNotice &notice) { bars_ << notice; });

        caller_ = startPeer(QStringLiteral("1002"), 880);
        target_ = startPeer(QStringLiteral("1003"), 660);
        refuser_ = startPeer(QStringLiteral("1004"), 880, false);
        listenIn_ = startPeer(QStringLiteral("6084"), 330);

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                      kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                      QStringLiteral("sip:1001@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRegistered, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(caller_->isRegistered() && target_->isRegistered() && refuser_->isRegistered() &&
                                     listenIn_->isRegistered(),
                                 10000);
    }

    void init() {
        seen_.clear();
        gated_ = false;
        CallHistoryRepository::instance().reset();
        refuser_->autoAnswer = true;
        bars_.clear();
    }

    void cleanup() {
        caller_->refuseReoffers = false;
        if (TransferManager::instance().currentSession())
            controller_->cancelAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
        if (state().isSpyMode)
            controller_->endSpyCall();
        if (state().isInCall)
            controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), false));
        for (PeerPhone *peer : {caller_.get(), target_.get(), refuser_.get(), listenIn_.get()}) {
            if (peer->currentCall() && !peer->currentCall()->isEnded())
                peer->hangup();
            QTRY_VERIFY_WITH_TIMEOUT(!peer->currentCall() || peer->currentCall()->isEnded(), 5000);
        }
    }

    // Blind: the caller follows the REFER to the target; the agent's call ends and the caller hears
    // the target's tone.
    void blindTransferConnectsCallerAndTarget() {
        callUp(*caller_, QStringLiteral("1002"));
        const sip::CallPtr agentCall = controller_->currentCall();
        controller_->handleBlindTransfer(QStringLiteral("1003"));
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 10000);
        QVERIFY(agentCall->isEnded());
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall() && caller_->currentCall()->isEstablished() &&
                                     caller_->currentCall()->remoteIdentity() == QStringLiteral("1003"),
                                 8000);
        QVERIFY(target_->currentCall()->isEstablished());
        QCOMPARE(target_->currentCall()->remoteIdentity(), QStringLiteral("1002"));
        // The newest leg is one end of caller and target (the agent's 440 Hz is gone): it hears the
        // other end's tone.
        media::PeerConnection *leg = MediaEngineProvider::sipMediaEngine().newestOpenPeerConnection();
        QVERIFY(leg);
        media_test::ToneProbe hears;
        leg->remoteTrack()->addSink(&hears);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&hears); });
        QTRY_VERIFY2_WITH_TIMEOUT(hears.hears(880) || hears.hears(660),
                                  qPrintable(QStringLiteral("hears %1 Hz").arg(hears.frequency())), 8000);
    }

    // Attended: consult the target, then join: the caller's REFER names the consultation dialog,
    // escaped, and the caller ends up talking to the target; the agent has no call left.
    void attendedTransferCompletes() {
        callUp(*caller_, QStringLiteral("1002"));
        const AttendedTransferSession *session = consulting();
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isRemoteHold(), 5000);
        const sip::CallPtr consultation = session->consultationCall;
        QVERIFY(consultation);
        const QString replaces = QString::fromUtf8(
            QUrl::toPercentEncoding(TransferManager::rawCallId(*consultation) + QStringLiteral(";to-tag=") +
                                        consultation->toTag() + QStringLiteral(";from-tag=") + consultation->fromTag(),
                                    "!~*'()"));

        controller_->completeAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 10000);
        QCOMPARE(seen_.mid(seen_.indexOf(State::completing)),
                 (QList<State>{State::completing, State::completed, State::idle}));
        QVERIFY2(caller_->lastReferTo().endsWith(QStringLiteral("?Replaces=") + replaces + QLatin1Char('>')),
                 qPrintable(caller_->lastReferTo() + QStringLiteral(" / ") + replaces));
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QVERIFY(!state().isAttendedTransferActive);
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isEstablished() &&
                                     caller_->currentCall()->remoteIdentity() == QStringLiteral("1003"),
                                 5000);
        QVERIFY(target_->currentCall()->isEstablished());
        QCOMPARE(target_->currentCall()->remoteIdentity(), QStringLiteral("1002"));
    }

    // During a consultation only the transfer's own outgoing INVITE is the consultation: another
    // caller (1004) gets 486 and never rings, auto-answer leaves the held caller alone, and the
    // consultation's events leave the held call's number, direction and timer as they are. Once
    // completed, the call record is the caller's, with its whole duration.
    void secondCallDuringConsultationIsBusy_data() {
        QTest::addColumn<bool>("callerCalledIn");
        QTest::newRow("incoming call from 1002 transferred") << true;
        QTest::newRow("outgoing call to 1002 transferred") << false;
    }

    void secondCallDuringConsultationIsBusy() {
        QFETCH(bool, callerCalledIn);
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), true));
        if (callerCalledIn) {
            QVERIFY(caller_->call(QStringLiteral("1001")));
            QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000); // answered by auto-answer
            QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isEstablished(), 5000);
        } else {
            callUp(*caller_, QStringLiteral("1002"));
        }
        QElapsedTimer up;
        up.start();
        const sip::CallPtr original = controller_->currentCall();
        const QString direction = callerCalledIn ? QStringLiteral("incoming") : QStringLiteral("outgoing");
        QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 3, 5000);
        const int secondsAtConsultation = state().callSeconds;
        QVERIFY(consulting());
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isRemoteHold(), 5000);

        QVERIFY(refuser_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(refuser_->currentCall()->isEnded(), 5000);
        QCOMPARE(refuser_->currentCall()->endCause(), QStringLiteral("Busy Here"));
        QVERIFY(!controller_->isRingtonePlaying());
        QCOMPARE(controller_->currentCall(), original);
        QVERIFY(state().isAttendedTransferActive && !state().isRinging);
        QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
        QCOMPARE(state().callDirection, std::optional<QString>(direction));
        // The consultation's answer does not restart the caller's timer.
        QVERIFY2(
            state().callSeconds >= secondsAtConsultation,
            qPrintable(QStringLiteral("%1 s shown, %2 s before").arg(state().callSeconds).arg(secondsAtConsultation)));
        QVERIFY(caller_->currentCall()->isRemoteHold());
        QVERIFY(target_->currentCall()->isEstablished());

        controller_->completeAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        const qint64 lasted = up.elapsed() / 1000;
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isEstablished() &&
                                     caller_->currentCall()->remoteIdentity() == QStringLiteral("1003"),
                                 5000);
        QCOMPARE(records().size(), 1);
        const CallHistoryItem record = records().first();
        QCOMPARE(record.phoneNumber, std::optional<QString>(QStringLiteral("1002")));
        QCOMPARE(record.direction,
                 std::optional<QString>(callerCalledIn ? QStringLiteral("Incoming") : QStringLiteral("Outgoing")));
        const int seconds = record.duration.value_or(QString()).toInt();
        QVERIFY2(seconds >= secondsAtConsultation && seconds <= lasted + 1,
                 qPrintable(QStringLiteral("%1 s recorded, %2 s before the consultation, %3 s in all")
                                .arg(seconds)
                                .arg(secondsAtConsultation)
                                .arg(lasted)));
    }

    // A listen-in stopped while its dial waits for the microphone places nothing.
    void listenInStoppedWhileConnectingPlacesNothing() {
        const int invitesBefore = listenIn_->incomingCalls();
        if (sinceLastDial_.isValid())
            QTest::qWait(int(std::max<qint64>(0, 2100 - sinceLastDial_.elapsed())));
        sinceLastDial_.start();
        gated_ = true;
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("78"), QStringLiteral("inbound"), QStringLiteral("k")});
        QTRY_VERIFY(state().isConnecting);
        SpyCallService::instance().requestStop();
        QVERIFY(!state().isSpyMode && !state().isConnecting && !state().isInCall);
        gated_ = false;
        gate_.start(0);
        QTRY_VERIFY(!gate_.isActive());
        QVERIFY(!state().isConnecting && !state().isInCall);
        // Marker: a call to the service now reaches it after the stopped dial's INVITE would have.
        callUp(*listenIn_, QStringLiteral("6084"));
        QCOMPARE(listenIn_->incomingCalls() - invitesBefore, 1);
        QCOMPARE(SpyCallService::instance().state().phase, SpyPhase::idle);
    }

    // Cancel: the consultation ends and the caller is taken off hold, talking to the agent again.
    void attendedTransferCancelled() {
        callUp(*caller_, QStringLiteral("1002"));
        QVERIFY(consulting());
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isRemoteHold(), 5000);
        controller_->cancelAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(target_->currentCall()->isEnded(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!caller_->currentCall()->isRemoteHold(), 5000);
        QVERIFY(caller_->currentCall()->isEstablished());
        QVERIFY(state().isInCall && !state().isOnHold && !state().isAttendedTransferActive);
    }

    // A caller that refuses the REFER: `failed`, both calls up, the overlay's session kept; cancel
    // then brings the caller back.
    void refusedReferFails() {
        callUp(*refuser_, QStringLiteral("1004"));
        QVERIFY(consulting());
        controller_->completeAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::failed), 8000);
        QVERIFY(TransferManager::instance().currentSession());
        QVERIFY(state().isAttendedTransferActive);
        QVERIFY(refuser_->currentCall()->isEstablished());
        QVERIFY(target_->currentCall()->isEstablished());
        QVERIFY(!seen_.contains(State::completed));
        controller_->cancelAttendedTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!refuser_->currentCall()->isRemoteHold(), 5000);
        QVERIFY(refuser_->currentCall()->isEstablished());
    }

    // The target hangs up during the consultation: `failed`, the caller taken off hold, then idle.
    void consultationEndedResumesCaller() {
        callUp(*caller_, QStringLiteral("1002"));
        QVERIFY(consulting());
        QTRY_VERIFY_WITH_TIMEOUT(caller_->currentCall()->isRemoteHold(), 5000);
        target_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 5000);
        QCOMPARE(seen_.mid(seen_.indexOf(State::failed)), (QList<State>{State::failed, State::idle}));
        QTRY_VERIFY_WITH_TIMEOUT(!caller_->currentCall()->isRemoteHold(), 5000);
        QVERIFY(caller_->currentCall()->isEstablished());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isAttendedTransferActive && !state().isOnHold, 5000);
    }

    // Hold as the far end answers it, through the panel: a refused hold or resume (the caller's phone
    // answers the re-INVITE 488) shows a red bar and leaves the call as it was; the caller's own
    // hold shows as theirs; a transfer whose hold is refused dials nothing; a caller who hangs up
    // while held leaves the agent with the target.
    void holdOutcomes_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("agent's hold refused") << "holdRefused";
        QTest::newRow("agent's resume refused") << "resumeRefused";
        QTest::newRow("far end holds") << "farEndHolds";
        QTest::newRow("attended transfer whose hold is refused") << "transferHoldRefused";
        QTest::newRow("held caller hangs up during the consultation") << "callerLeavesConsultation";
    }

    void holdOutcomes() {
        QFETCH(QString, scenario);
        callUp(*caller_, QStringLiteral("1002"));
        const sip::CallPtr agentCall = controller_->currentCall();
        const int refusedBefore = caller_->refusedReoffers();
        if (scenario == u"holdRefused") {
            caller_->refuseReoffers = true;
            controller_->toggleHold();
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::holdFailed).size(), 1, 8000);
            QVERIFY2(bars(DialPanelNoticeKind::holdFailed).first().startsWith(QStringLiteral("488")),
                     qPrintable(bars(DialPanelNoticeKind::holdFailed).first()));
            QCOMPARE(caller_->refusedReoffers(), refusedBefore + 1);
            QVERIFY(!state().isOnHold && !agentCall->isOnHold() && !caller_->currentCall()->isRemoteHold());
            // The count goes on, and the customer still hears the agent.
            const int seconds = state().callSeconds;
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds > seconds, 3000);
            QVERIFY(peerHears(QStringLiteral("1002"), 440));
        } else if (scenario == u"resumeRefused") {
            controller_->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 8000);
            QVERIFY(caller_->currentCall()->isRemoteHold());
            const int paused = state().callSeconds;
            caller_->refuseReoffers = true;
            controller_->toggleHold();
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::resumeFailed).size(), 1, 8000);
            QVERIFY2(bars(DialPanelNoticeKind::resumeFailed).first().startsWith(QStringLiteral("488")),
                     qPrintable(bars(DialPanelNoticeKind::resumeFailed).first()));
            QCOMPARE(caller_->refusedReoffers(), refusedBefore + 1);
            QVERIFY(state().isOnHold && agentCall->isOnHold() && caller_->currentCall()->isRemoteHold());
            QCOMPARE(state().callSeconds, paused);
            // Once the far end takes it, the resume goes through and the count goes on from there.
            caller_->refuseReoffers = false;
            controller_->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(!state().isOnHold, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds > paused, 3000);
        } else if (scenario == u"farEndHolds") {
            QVERIFY(caller_->hold());
            QTRY_VERIFY_WITH_TIMEOUT(state().isRemoteHold, 8000);
            // Theirs, not the agent's: no Resume for the agent, the count goes on.
            QVERIFY(!state().isOnHold && !agentCall->isOnHold());
            const int seconds = state().callSeconds;
            QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds > seconds, 3000);
            QVERIFY(caller_->unhold());
            QTRY_VERIFY_WITH_TIMEOUT(!state().isRemoteHold, 8000);
            QVERIFY(!state().isOnHold);
            QVERIFY(bars_.isEmpty());
        } else if (scenario == u"transferHoldRefused") {
            caller_->refuseReoffers = true;
            const int targetCalls = target_->incomingCalls();
            controller_->handleAttendedTransfer(QStringLiteral("1003"));
            QTRY_COMPARE_WITH_TIMEOUT(bars(DialPanelNoticeKind::transferFailed).size(), 1, 8000);
            QVERIFY2(bars(DialPanelNoticeKind::transferFailed).first().startsWith(QStringLiteral("488")),
                     qPrintable(bars(DialPanelNoticeKind::transferFailed).first()));
            QTRY_COMPARE_WITH_TIMEOUT(seen_, (QList<State>{State::holdingOriginal, State::failed, State::idle}), 3000);
            QVERIFY(bars(DialPanelNoticeKind::holdFailed).isEmpty());
            QVERIFY(!TransferManager::instance().currentSession());
            QVERIFY(!state().isAttendedTransferActive && !state().isOnHold && state().isInCall);
            QCOMPARE(controller_->currentCall(), agentCall);
            // No consultation INVITE reached the target; the caller was never held and hears the agent.
            QCOMPARE(target_->incomingCalls(), targetCalls);
            QVERIFY(!caller_->currentCall()->isRemoteHold());
            QVERIFY(peerHears(QStringLiteral("1002"), 440));
        } else if (scenario == u"callerLeavesConsultation") {
            const AttendedTransferSession *session = consulting();
            QVERIFY(session);
            const sip::CallPtr consultation = session->consultationCall;
            QVERIFY(consultation);
            QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 5000);
            CallHistoryRepository::instance().reset();
            caller_->hangup();
            QTRY_VERIFY_WITH_TIMEOUT(seen_.contains(State::idle), 5000);
            QVERIFY(seen_.contains(State::failed));
            // The customer's call is written once, when it ends.
            QTRY_COMPARE_WITH_TIMEOUT(CallHistoryRepository::instance().items().size(), 1, 5000);
            // The agent stays with the target, on an ordinary call.
            QTRY_COMPARE_WITH_TIMEOUT(controller_->currentCall(), consultation, 5000);
            QVERIFY(!state().isAttendedTransferActive && !state().isOnHold);
            QVERIFY(state().isInCall && state().callConfirmed);
            QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1003")));
            QVERIFY(controller_->hasLocalStream());
            QVERIFY(target_->currentCall()->isEstablished());
            QVERIFY(peerHears(QStringLiteral("1003"), 440));
            // Hang-up ends it like any call.
            controller_->hangup();
            QTRY_VERIFY_WITH_TIMEOUT(target_->currentCall()->isEnded(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
            QCOMPARE(CallHistoryRepository::instance().items().size(), 2);
            QCOMPARE(CallHistoryRepository::instance().items().first().phoneNumber,
                     std::optional<QString>(QStringLiteral("1003")));
        } else {
            QFAIL("unknown scenario");
        }
    }

    // A caller that refuses a blind transfer: the bar says why and the call goes on.
    void refusedBlindTransferSaysWhy() {
        callUp(*refuser_, QStringLiteral("1004"));
        QStringList failures;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&failures](const DialPanelNotice &notice) {
            if (notice.kind == DialPanelNoticeKind::transferFailed)
                failures << notice.detail;
        });
        controller_->handleBlindTransfer(QStringLiteral("1003"));
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 8000);
        QVERIFY2(failures.first().startsWith(QStringLiteral("603")), qPrintable(failures.first()));
        QVERIFY(state().isInCall);
        QVERIFY(refuser_->currentCall()->isEstablished());
    }

    // Once on the real clock (before the tests that move the application's clock ahead): the first
    // digit 8 s after the answer, the next 220 ms later.
    void listenInRealTiming() {
        listenIn_->clearDigits();
        QTest::qWait(int(std::max<qint64>(0, 2100 - sinceLastDial_.elapsed())));
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("78"), QStringLiteral("inbound"), QStringLiteral("k")});
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::armed, 8000);
        QElapsedTimer armed;
        armed.start();
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), QStringLiteral("78"), 12000);
        const QList<qint64> times = listenIn_->digitTimes();
        QVERIFY2(armed.elapsed() >= 8000, qPrintable(QString::number(armed.elapsed())));
        const qint64 gap = times.at(1) - times.at(0);
        QVERIFY2(gap >= 180 && gap < 600, qPrintable(QString::number(gap)));
        controller_->endSpyCall();
    }

    // Listen-in on the application clock: nothing before 8 s after the service answered, then the
    // extension's digits 220 ms apart (the dash is skipped, keeping its step); the hub follows.
    void listenInDeliversTheExtension() {
        listenIn_->clearDigits();
        FakeClock clock(QDateTime::currentDateTime().addSecs(3600));
        QList<SpyPhase> phases;
        connect(&SpyCallService::instance(), &SpyCallService::stateChanged, this, [&phases](const SpyState &spy) {
            if (phases.isEmpty() || phases.last() != spy.phase)
                phases << spy.phase;
        });
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("12-*3"), QStringLiteral("inbound"), QStringLiteral("k")});
        QVERIFY(state().isSpyMode);
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::armed, 8000);
        QCOMPARE(listenIn_->currentCall()->remoteIdentity(), QStringLiteral("1001"));
        clock.advance(std::chrono::milliseconds(7999));
        QCOMPARE(state().spyCountdown, 1);
        clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), QStringLiteral("1"), 5000);
        clock.advance(std::chrono::milliseconds(219));
        clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), QStringLiteral("12"), 5000);
        clock.advance(std::chrono::milliseconds(440)); // the dash's step, then "*"
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), QStringLiteral("12*"), 5000);
        clock.advance(std::chrono::milliseconds(220));
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), QStringLiteral("12*3"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::active, 2000);
        QCOMPARE(phases, (QList<SpyPhase>{SpyPhase::dialing, SpyPhase::armed, SpyPhase::delivering, SpyPhase::active}));

        SpyCallService::instance().notifyChannels({});
        QTRY_VERIFY_WITH_TIMEOUT(listenIn_->currentCall()->isEnded(), 5000);
        QVERIFY(!state().isSpyMode);
        QCOMPARE(SpyCallService::instance().state().phase, SpyPhase::idle);
        disconnect(&SpyCallService::instance(), &SpyCallService::stateChanged, this, nullptr);
    }

    // "INJECT NOW" during the countdown sends the extension once; the countdown's end sends nothing more.
    void injectNowSendsOnce() {
        listenIn_->clearDigits();
        QTest::qWait(int(std::max<qint64>(0, 2100 - sinceLastDial_.elapsed())));
        FakeClock clock(QDateTime::currentDateTime().addSecs(7200));
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("45"), QStringLiteral("outbound"), QStringLiteral("k")});
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::armed, 8000);
        clock.advance(std::chrono::seconds(3));
        controller_->sendSpyExtension();
        controller_->sendSpyExtension(); // a second press while it runs
        clock.advance(std::chrono::milliseconds(220));
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), QStringLiteral("45"), 5000);
        clock.advance(std::chrono::seconds(10));
        // Marker: the end of the call reaches the service after any further digit would have.
        controller_->endSpyCall();
        QTRY_VERIFY_WITH_TIMEOUT(listenIn_->currentCall()->isEnded(), 5000);
        QCOMPARE(listenIn_->receivedDigits(), QStringLiteral("45"));
    }

    // A listen-in started again just after the last one ended is no double click: the dial debounce
    // lets it through, and the listen-in service is called again.
    void listenInStartedAgainAtOnceDials() {
        FakeClock clock(QDateTime::currentDateTime().addSecs(5 * 3600));
        const SpyTarget target{QStringLiteral("0100"), QStringLiteral("9"), QStringLiteral("inbound"),
                               QStringLiteral("k")};
        const int invitesBefore = listenIn_->incomingCalls();
        SpyCallService::instance().requestStart(target);
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::armed, 8000);
        controller_->endSpyCall();
        QTRY_VERIFY_WITH_TIMEOUT(listenIn_->currentCall()->isEnded(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isSpyMode && !state().isInCall, 5000);
        clock.advance(std::chrono::milliseconds(500));
        SpyCallService::instance().requestStart(target);
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::armed, 8000);
        QCOMPARE(listenIn_->incomingCalls() - invitesBefore, 2);
        controller_->endSpyCall();
        QTRY_VERIFY_WITH_TIMEOUT(listenIn_->currentCall()->isEnded(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isSpyMode && !state().isInCall, 5000);
    }

    void cleanupTestCase() {
        caller_.reset();
        target_.reset();
        refuser_.reset();
        listenIn_.reset();
        await(SipServiceFactory::instance().unregister());
    }
};

QTEST_GUILESS_MAIN(TransfersTest)
#include "test_transfers.moc"
