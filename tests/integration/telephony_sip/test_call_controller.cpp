#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "support/fake_clock.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
namespace sip = kivora::sip;
namespace media = kivora::media;
using server_test::await;

// The call controller as start-up registers it, agent 1001 on a private Kamailio with a tone for a
// microphone, against demo extensions 1002 and 1003 played by the scripted peer's phone (880 Hz).
class CallControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    KamailioServer kamailio_;
    DialPanelController *controller_ = nullptr;
    std::unique_ptr<PeerPhone> peer_;   // 1002
    std::unique_ptr<PeerPhone> second_; // 1003

    std::unique_ptr<PeerPhone> startPeer(const QString &user) {
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto stream = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(880)).value());
        auto phone = std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), user, KamailioServer::password(user),
                                                             kamailio_.domain(), kamailio_.caFile()},
                                                 media, stream);
        phone->start();
        return phone;
    }

    const DialPanelState &state() const { return controller_->state(); }

    QList<CallHistoryItem> records() const { return CallHistoryRepository::instance().items(); }

    // Dials as a click would; a click within 2 s of the last one is debounced, so tests that dial one
    // after the other wait for that first.
    void dial(const QString &number) {
        if (sinceLastDial_.isValid())
            QTest::qWait(int(std::max<qint64>(0, 2100 - sinceLastDial_.elapsed())));
        sinceLastDial_.start();
        controller_->setNumber(number);
        controller_->placeCall();
    }

    QElapsedTimer sinceLastDial_;

    // While gated, a dial waits at its microphone check until the gate opens: the window between the
    // click and the INVITE, held open.
    bool gated_ = false;
    QTimer gate_;

    void waitPastDebounce() {
        if (sinceLastDial_.isValid())
            QTest::qWait(int(std::max<qint64>(0, 2100 - sinceLastDial_.elapsed())));
        sinceLastDial_.start();
    }

    QList<DialPanelNoticeKind> notices_;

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
        connect(controller_, &DialPanelController::notice, this,
                [this](const DialPanelNotice &notice) { notices_ << notice.kind; });

        peer_ = startPeer(QStringLiteral("1002"));
        second_ = startPeer(QStringLiteral("1003"));

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                      kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                      QStringLiteral("sip:1001@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRegistered, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(peer_->isRegistered() && second_->isRegistered(), 10000);
    }

    void init() {
        CallHistoryRepository::instance().reset();
        peer_->autoAnswer = true;
        peer_->answerDelay = std::chrono::milliseconds(300);
        peer_->refuseWith = 0;
        second_->autoAnswer = true;
        gated_ = false;
        notices_.clear();
    }

    void cleanup() {
        if (state().isInCall)
            controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!peer_->currentCall() || peer_->currentCall()->isEnded(), 5000);
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), false));
    }

    // An outgoing call answered by the far end, held, resumed, with digits by INFO, ended by either
    // side, leaves an "ANSWERED" record with its duration; audio flows both ways.
    void outgoingCallLifecycle_data() {
        QTest::addColumn<bool>("farEndHangsUp");
        QTest::newRow("agent hangs up") << false;
        QTest::newRow("far end hangs up") << true;
    }

    void outgoingCallLifecycle() {
        QFETCH(bool, farEndHangsUp);
        dial(QStringLiteral("1002"));
        QTRY_VERIFY_WITH_TIMEOUT(state().isConnecting && state().isInCall, 5000);
        QCOMPARE(state().callDirection, std::optional<QString>(QStringLiteral("outgoing")));
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QVERIFY(!state().isConnecting);

        // "On Hold" shows once the far end has taken the re-INVITE, not before.
        controller_->toggleHold();
        QVERIFY(!state().isOnHold);
        QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 5000);
        QVERIFY(peer_->currentCall()->isRemoteHold());
        QVERIFY(controller_->currentCall()->isOnHold());
        controller_->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isOnHold, 5000);
        QVERIFY(!peer_->currentCall()->isRemoteHold());

        for (QChar digit : QStringLiteral("12#"))
            controller_->sendDtmf(digit);
        QTRY_COMPARE_WITH_TIMEOUT(peer_->receivedDigits(), QStringLiteral("12#"), 5000);
        QCOMPARE(state().dtmfDigits, QStringLiteral("12#"));
        QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 1, 3000);

        if (farEndHangsUp)
            QVERIFY(peer_->hangup());
        else
            controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QVERIFY(!controller_->currentCall());
        QVERIFY(!controller_->hasLocalStream());
        QCOMPARE(records().size(), 1);
        const CallHistoryItem record = records().first();
        QCOMPARE(record.direction, std::optional<QString>(QStringLiteral("Outgoing")));
        QCOMPARE(record.status, std::optional<QString>(QStringLiteral("ANSWERED")));
        QVERIFY(record.duration.value_or(QString()).toInt() >= 1);
        QCOMPARE(record.phoneNumber, std::optional<QString>(QStringLiteral("1002")));
    }

    // Nobody answers: the agent gives up and the record says "NO ANSWER" with 0 seconds.
    void unansweredOutgoingCall() {
        peer_->autoAnswer = false;
        dial(QStringLiteral("1002"));
        QTRY_COMPARE_WITH_TIMEOUT(peer_->lastState(), sip::CallState::Progress, 5000);
        controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(peer_->currentCall()->isEnded(), 5000);
        QCOMPARE(records().size(), 1);
        QCOMPARE(records().first().status, std::optional<QString>(QStringLiteral("NO ANSWER")));
        QCOMPARE(records().first().duration, std::optional<QString>(QStringLiteral("0")));
    }

    // Two clicks 1.5 s apart place one INVITE (the application clock is moved, the stack's is not).
    void doubleClickPlacesOneCall() {
        peer_->autoAnswer = false;
        // An hour on: no earlier dial of the real clock debounces the first click.
        FakeClock clock(QDateTime::currentDateTime().addSecs(3600));
        const int before = peer_->incomingCalls();
        dial(QStringLiteral("1002"));
        clock.advance(std::chrono::milliseconds(1500));
        controller_->placeCall();
        QTRY_COMPARE_WITH_TIMEOUT(peer_->lastState(), sip::CallState::Progress, 5000);
        clock.advance(std::chrono::milliseconds(600)); // past the debounce: the in-call guard holds
        controller_->placeCall();
        // A marker: the agent's own end of the call reaches the far end after any second INVITE would.
        controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(peer_->currentCall()->isEnded(), 5000);
        QCOMPARE(peer_->incomingCalls() - before, 1);
    }

    // An incoming call rings, opens the panel and is answered by auto-answer 2 s later; a second
    // incoming call meanwhile gets 486 and the first call does not change.
    void incomingCallAutoAnswersAndSecondIsBusy() {
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), true));
        QSignalSpy started(controller_, &DialPanelController::incomingCallStarted);
        QVERIFY(peer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        QElapsedTimer ringing;
        ringing.start();
        QCOMPARE(started.count(), 1);
        QVERIFY(controller_->isRingtonePlaying());
        QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 6000);
        QVERIFY2(ringing.elapsed() >= 1900, qPrintable(QString::number(ringing.elapsed())));
        QVERIFY(!controller_->isRingtonePlaying());

        const sip::CallPtr first = controller_->currentCall();
        QVERIFY(second_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(second_->currentCall()->isEnded(), 5000);
        QCOMPARE(second_->lastState(), sip::CallState::Failed);
        QCOMPARE(controller_->currentCall(), first);
        QVERIFY(state().callConfirmed && state().isInCall && !state().isRinging);
        QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
        QTRY_VERIFY_WITH_TIMEOUT(state().callSeconds >= 1, 3000); // a shorter one would count as missed

        QVERIFY(peer_->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QCOMPARE(records().size(), 1);
        QCOMPARE(records().first().direction, std::optional<QString>(QStringLiteral("Incoming")));
    }

    // A call that arrives right after a clean-up rings (late events are told apart by the call).
    void callRightAfterCleanupRings() {
        QVERIFY(peer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        QVERIFY(peer_->hangup()); // CANCEL
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QVERIFY(peer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        QVERIFY(controller_->isRingtonePlaying());
        controller_->declineIncomingCall();
        QTRY_VERIFY_WITH_TIMEOUT(peer_->currentCall()->isEnded(), 5000);
        QVERIFY(!state().isInCall);
        QVERIFY(records().isEmpty()); // missed and declined incoming calls leave no row
    }

    // Between the click and the INVITE (the microphone check and capture) the phone is busy: a call
    // that comes in is refused with 486 and does not ring; a hang-up cancels the dial and no INVITE
    // goes out.
    void dialWindow_data() {
        QTest::addColumn<bool>("hangUpWhileConnecting");
        QTest::newRow("incoming call while the microphone opens") << false;
        QTest::newRow("hang-up during Connecting...") << true;
    }

    void dialWindow() {
        QFETCH(bool, hangUpWhileConnecting);
        peer_->autoAnswer = false;
        const int invitesBefore = peer_->incomingCalls();
        gated_ = true;
        dial(QStringLiteral("1002"));
        QTRY_VERIFY(state().isConnecting);
        QVERIFY(!controller_->currentCall());
        if (hangUpWhileConnecting) {
            controller_->hangup();
            QVERIFY(!state().isConnecting && !state().isInCall && !state().isPlacingCall);
        } else {
            QVERIFY(second_->call(QStringLiteral("1001")));
            QTRY_VERIFY_WITH_TIMEOUT(second_->currentCall()->isEnded(), 5000);
            QCOMPARE(second_->currentCall()->endCause(), QStringLiteral("Busy Here"));
            QVERIFY(!controller_->isRingtonePlaying());
            QVERIFY(!state().isRinging);
            QVERIFY(!controller_->currentCall());
        }
        gated_ = false;
        gate_.start(0);
        if (hangUpWhileConnecting) {
            // Marker: the next dial's INVITE reaches the far end after the cancelled one would have.
            QTRY_VERIFY(!gate_.isActive());
            QVERIFY(!state().isConnecting && !state().isInCall);
            QVERIFY(!controller_->hasLocalStream());
            dial(QStringLiteral("1002"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(peer_->lastState(), sip::CallState::Progress, 5000);
        QCOMPARE(peer_->incomingCalls() - invitesBefore, 1);
        QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
        QVERIFY(state().isConnecting && !state().isRinging);
        controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(peer_->currentCall()->isEnded(), 5000);
        // One record, the call that was placed; the refused call and the cancelled dial leave none.
        QCOMPARE(records().size(), 1);
        QCOMPARE(records().first().phoneNumber, std::optional<QString>(QStringLiteral("1002")));
        QCOMPARE(records().first().direction, std::optional<QString>(QStringLiteral("Outgoing")));
    }

    // The call button dials what the field shows, not the last caller; an empty field dials nothing.
    void callButtonDialsTheField_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("1003 typed, then 1002 called and hung up") << "1003";
        QTest::newRow("empty field after 1002 called") << "";
    }

    void callButtonDialsTheField() {
        QFETCH(QString, typed);
        controller_->setNumber(typed);
        QVERIFY(peer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
        QVERIFY(peer_->hangup()); // CANCEL
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QCOMPARE(state().numberText, typed);

        const int toCaller = peer_->incomingCalls();
        const int toTyped = second_->incomingCalls();
        second_->autoAnswer = false;
        waitPastDebounce();
        controller_->placeCall();
        if (typed.isEmpty()) {
            QCOMPARE(notices_, QList<DialPanelNoticeKind>{DialPanelNoticeKind::emptyNumber});
            QVERIFY(!state().isConnecting);
            // Marker: a call to 1003 reaches its far end after any INVITE of the refused click would have.
            controller_->setNumber(QStringLiteral("1003"));
            waitPastDebounce();
            controller_->placeCall();
        }
        QTRY_COMPARE_WITH_TIMEOUT(second_->lastState(), sip::CallState::Progress, 5000);
        QCOMPARE(second_->incomingCalls() - toTyped, 1);
        QCOMPARE(peer_->incomingCalls() - toCaller, 0);
        controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(second_->currentCall()->isEnded(), 5000);
    }

    // A call asked for by another view (CRM lists, missed calls) while a call is live goes through
    // the same rule: refused with the red bar, no second INVITE, the live call untouched.
    void callAskedForDuringACallIsRefused() {
        dial(QStringLiteral("1002"));
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        const sip::CallPtr first = controller_->currentCall();
        const int toOther = second_->incomingCalls();
        waitPastDebounce();
        dialpadService().requestCall(QStringLiteral("1003"), QStringLiteral("Amira Haddad"));
        QCOMPARE(notices_, QList<DialPanelNoticeKind>{DialPanelNoticeKind::finishCurrentCall});
        QCOMPARE(controller_->currentCall(), first);
        QVERIFY(state().callConfirmed && !state().isOnHold);
        QCOMPARE(state().callNum, std::optional<QString>(QStringLiteral("1002")));
        QVERIFY(controller_->hasLocalStream());
        QVERIFY(peer_->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        // Marker: the agent's next call reaches 1003 after any INVITE of the refused request would have.
        second_->autoAnswer = false;
        dial(QStringLiteral("1003"));
        QTRY_COMPARE_WITH_TIMEOUT(second_->lastState(), sip::CallState::Progress, 5000);
        QCOMPARE(second_->incomingCalls() - toOther, 1);
        controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(second_->currentCall()->isEnded(), 5000);
        QCOMPARE(records().first().phoneNumber, std::optional<QString>(QStringLiteral("1003")));
    }

    void cleanupTestCase() {
        peer_.reset();
        second_.reset();
        await(SipServiceFactory::instance().unregister());
    }
};

QTEST_GUILESS_MAIN(CallControllerTest)
#include "test_call_controller.moc"
