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

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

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

    std::unique_ptr<PeerPhone> startPeer(const QString &user, double tone, bool acceptRefer = true) {
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto stream = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(tone)).value());
        auto phone = std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), user, KamailioServer::password(user),
                                                             kamailio_.domain(), kamailio_.caFile()},
                                                 media, stream);
        phone->acceptRefer = acceptRefer;
        phone->answerDelay = std::chrono::milliseconds(200);
        phone->start();
        return phone;
    }

    const DialPanelState &state() const { return controller_->state(); }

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
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });
        TransferManager::instance().setStreamOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        connect(&TransferManager::instance(), &TransferManager::stateStream, this,
                [this](State state) { seen_ << state; });

        caller_ = startPeer(QStringLiteral("1002"), 880);
        target_ = startPeer(QStringLiteral("1003"), 660);
        refuser_ = startPeer(QStringLiteral("1004"), 880, false);
        listenIn_ = startPeer(QStringLiteral("6084"), 330);

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                      kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                      QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([&] { return state().isRegistered; }, kamailio_));
        QTRY_VERIFY_WITH_TIMEOUT(caller_->isRegistered() && target_->isRegistered() && refuser_->isRegistered() &&
                                     listenIn_->isRegistered(),
                                 10000);
    }

    void init() {
        // The manager tells its states through queued calls: one the last test caused may still wait to be
        // told, and would land in this test's list.
        QCoreApplication::sendPostedEvents(&TransferManager::instance(), QEvent::MetaCall);
        seen_.clear();
        refuser_->autoAnswer = true;
    }

    void cleanup() {
        telephony_test::endTheAgentsCall(*controller_);
        if (QTest::currentTestFailed())
            return;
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

    // A caller that refuses a blind transfer: the bar says why, in words, and the call goes on.
    void refusedBlindTransferSaysWhy() {
        callUp(*refuser_, QStringLiteral("1004"));
        QList<DialPanelNotice> failures;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&failures](const DialPanelNotice &notice) {
            if (notice.kind == DialPanelNoticeKind::transferFailed)
                failures << notice;
        });
        controller_->handleBlindTransfer(QStringLiteral("1003"));
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 8000);
        QCOMPARE(failures.first().problem, CallProblem::declined);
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
