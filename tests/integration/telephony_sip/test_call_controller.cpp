#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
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

#include <QElapsedTimer>
#include <QSignalSpy>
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

private Q_SLOTS:
    void initTestCase() {
        controller_ = telephony_test::startProductionPhone(kamailio_, dir_);
        QVERIFY(controller_);
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });

        peer_ = startPeer(QStringLiteral("1002"));
        second_ = startPeer(QStringLiteral("1003"));

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                      kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                      QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([&] { return state().isRegistered; }, kamailio_));
        QTRY_VERIFY_WITH_TIMEOUT(peer_->isRegistered() && second_->isRegistered(), 10000);
    }

    void init() {
        CallHistoryRepository::instance().reset();
        peer_->autoAnswer = true;
        peer_->answerDelay = std::chrono::milliseconds(300);
        peer_->refuseWith = 0;
        second_->autoAnswer = true;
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
        QTRY_COMPARE(state().dtmfText(DtmfDigitStatus::sent), QStringLiteral("12#"));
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

    void cleanupTestCase() {
        peer_.reset();
        second_.reset();
        await(SipServiceFactory::instance().unregister());
    }
};

QTEST_GUILESS_MAIN(CallControllerTest)
#include "test_call_controller.moc"
