#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/dial_view.h"
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "Features/dial_features/dial_panel/presentation/mouse_press_hold.h"
#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/localization/localizations_scope.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "core/widgets/permission_prompt_bar.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "support/skipping_clock.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
using server_test::await;

namespace {

void tap(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center()); }

} // namespace

// The dial panel's views driven by hand over the controller start-up registers: agent 1001 on a
// private Kamailio, the demo extension 1002 played by the scripted peer's phone.
class DialPanelSipViewsTest : public QObject {
    Q_OBJECT

    // Installed before anything reads the application's clock, and gone after.
    SkippingClock clock_;
    QTemporaryDir dir_;
    KamailioServer kamailio_;
    DialPanelController *controller_ = nullptr;
    std::unique_ptr<PeerPhone> peer_;
    std::unique_ptr<QWidget> window_;
    DesktopDialPanel *panel_ = nullptr;

    const DialPanelState &state() const { return controller_->state(); }

private Q_SLOTS:
    void initTestCase() {
        controller_ = telephony_test::startProductionPhone(kamailio_, dir_);
        QVERIFY(controller_);
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });

        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto tone = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(880)).value());
        const QString peerUser = QStringLiteral("1002");
        peer_ =
            std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), peerUser, KamailioServer::password(peerUser),
                                                    kamailio_.domain(), kamailio_.caFile()},
                                        media, tone);
        peer_->start();

        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                      kamailio_.wssUrl().toString(), QStringLiteral("wss"),
                                      QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([&] { return state().isRegistered; }, kamailio_));
        QTRY_VERIFY_WITH_TIMEOUT(peer_->isRegistered(), 10000);
    }

    void init() {
        // The panel as the side panel builds it: the process's controller from the service locator.
        window_ = std::make_unique<QWidget>();
        (new LocalizationsScope(window_.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        (new QVBoxLayout(window_.get()))->setContentsMargins(0, 0, 0, 0);
        panel_ = new DesktopDialPanel(false, window_.get());
        window_->layout()->addWidget(panel_);
        window_->resize(340, 720);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(&panel_->controller(), controller_);
        peer_->autoAnswer = true;
        peer_->answerDelay = std::chrono::milliseconds(200);
        peer_->clearDigits();
    }

    void cleanup() {
        if (state().isInCall)
            controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        window_.reset();
        // A new call right after a clean-up would be taken for a late event of the old one.
        QTest::qWait(1100);
    }

    // Dialled on the keypad; in the confirmed call the keys 1, 2, # go out as three INFOs and the
    // in-call keypad's strip reads 12#.
    void typedDigitsGoOutAsInfoAndShowInTheStrip() {
        for (const char *key : {"1", "0", "0", "2"})
            tap(panel_->findChild<DialKey *>(QStringLiteral("dialKey_") + QLatin1String(key)));
        auto *dial = qobject_cast<DialView *>(panel_->currentView());
        QVERIFY(dial);
        QTRY_VERIFY(dial->callButton()->isEnabled());
        tap(dial->callButton());
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        auto *view = qobject_cast<InCallView *>(panel_->currentView());
        QVERIFY(view);
        QCOMPARE(view->variant(), InCallView::Variant::inCallDial);

        QSignalSpy infos(peer_.get(), &PeerPhone::digitReceived);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_1);
        QTest::keyClick(view, Qt::Key_2);
        QTest::keyClick(view, Qt::Key_NumberSign);
        QTRY_COMPARE_WITH_TIMEOUT(infos.count(), 3, 5000);
        QCOMPARE(peer_->receivedDigits(), QStringLiteral("12#"));
        QVERIFY(view->keypad()->isVisible());
        QCOMPARE(view->keypad()->digitsShown(), QStringLiteral("12#"));

        tap(view->hangupSection()->hangupButton());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QTRY_VERIFY(qobject_cast<DialView *>(panel_->currentView()));
    }

    // The far end calls: the card rings, Accept answers, the answered call's view takes no keys.
    void incomingCallIsAnsweredFromTheCard() {
        QVERIFY(peer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WindowsIncomingCallPanel *>(panel_->currentView()), 5000);
        auto *card = qobject_cast<WindowsIncomingCallPanel *>(panel_->currentView());
        QCOMPARE(card->caller().displayNumber(), QStringLiteral("1002"));
        tap(card->acceptButton());
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        auto *view = qobject_cast<InCallView *>(panel_->currentView());
        QVERIFY(view);
        QCOMPARE(view->variant(), InCallView::Variant::inCall);

        QSignalSpy infos(peer_.get(), &PeerPhone::digitReceived);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_5);
        // A press right after Accept is taken for the second click of a double-click.
        if (const auto *hold = view->findChild<MousePressHold *>())
            QTRY_VERIFY(!hold->isHolding());
        tap(view->hangupSection()->hangupButton());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        QCOMPARE(infos.count(), 0); // the call is over: nothing can arrive any more
    }

    // The microphone could not be opened for a dial: the red bar asks for it. The next call's answer
    // opens it, and the bar leaves then, not at the end of its time: the answered call's view has the
    // whole panel, Hang-up in its place.
    void thePermissionBarLeavesWhenTheMicrophoneOpens() {
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return false; });
        const auto restore = qScopeGuard(
            [this] { controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; }); });
        controller_->setNumber(QStringLiteral("1009"));
        auto *dial = qobject_cast<DialView *>(panel_->currentView());
        QVERIFY(dial);
        QTRY_VERIFY(dial->callButton()->isEnabled());
        tap(dial->callButton());
        DialPanelBar *bar = panel_->bar();
        QTRY_VERIFY(bar->isShowingBar());
        QElapsedTimer shown;
        shown.start();
        QCOMPARE(bar->text(), QStringLiteral("Microphone permission is required for making calls"));
        QTRY_VERIFY(!state().isPlacingCall);
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });

        QVERIFY(peer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WindowsIncomingCallPanel *>(panel_->currentView()), 5000);
        tap(qobject_cast<WindowsIncomingCallPanel *>(panel_->currentView())->acceptButton());
        QTRY_VERIFY_WITH_TIMEOUT(controller_->hasLocalStream(), 5000);
        QVERIFY2(shown.elapsed() < std::chrono::milliseconds(PermissionPromptBar::duration).count(),
                 "the answer came after the bar's own time: this run shows nothing");
        QVERIFY(!bar->isShowingBar());
        auto *view = qobject_cast<InCallView *>(panel_->currentView());
        QVERIFY(view);
        QCOMPARE(view->geometry(), panel_->rect());
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
    }

    // A call that fails says why in the panel's red bar: the far end's reason phrase for a final
    // response, or what went wrong here. A call that went out is recorded, as a call nobody
    // answered; one that never left the machine is not.
    void failedCallSaysWhy_data() {
        QTest::addColumn<QString>("how"); // "dial", "offline" (dial without a network address for the
                                          // audio), or "listen-in" through the live calls' Spy
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("refuseWith"); // the far end's answer
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("records");
        QTest::newRow("unroutable number") << "dial"
                                           << "+971552000000" << 0 << "Call failed: the number does not exist" << 1;
        QTest::newRow("far end busy") << "dial"
                                      << "1002" << 486 << "Call failed: the line is busy" << 1;
        QTest::newRow("far end declines") << "dial"
                                          << "1002" << 603 << "Call failed: the other side declined" << 1;
        // The test server has no listen-in service, as a phone without that right reaches none.
        QTest::newRow("listen-in refused") << "listen-in"
                                           << "" << 0 << "Call failed: the number does not exist" << 1;
        // Stands in for a machine with no network: relayed addresses only, and no relay to give one.
        QTest::newRow("no network") << "offline"
                                    << "1002" << 0 << "Call failed: No network connection" << 0;
    }

    void failedCallSaysWhy() {
        QFETCH(QString, how);
        QFETCH(QString, number);
        QFETCH(int, refuseWith);
        QFETCH(QString, bar);
        // A dial within two seconds of the last one is taken for a double-click.
        clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
        CallHistoryRepository::instance().reset();
        peer_->refuseWith = refuseWith;
        kivora::media::MediaEngine &media = MediaEngineProvider::engine();
        if (how == u"offline")
            media.setIceTransportPolicy(kivora::media::IceTransportPolicy::Relay);
        const auto restore = qScopeGuard([this, &media] {
            peer_->refuseWith = 0;
            media.setIceTransportPolicy(kivora::media::IceTransportPolicy::All);
        });
        if (how != u"listen-in") {
            controller_->setNumber(number);
            auto *dial = qobject_cast<DialView *>(panel_->currentView());
            QVERIFY(dial);
            QTRY_VERIFY(dial->callButton()->isEnabled());
            tap(dial->callButton());
        } else {
            SpyTarget target;
            target.callerNumber = QStringLiteral("1002");
            target.extension = QStringLiteral("1003");
            SpyCallService::instance().requestStart(target);
        }
        QTRY_COMPARE_WITH_TIMEOUT(panel_->bar()->isShowingBar() ? panel_->bar()->text() : QString(), bar, 8000);
        QVERIFY(!state().isInCall && !state().isSpyMode);
        QTRY_VERIFY(qobject_cast<DialView *>(panel_->currentView()));
        const QList<CallHistoryItem> records = CallHistoryRepository::instance().items();
        QTEST(int(records.size()), "records");
        for (const CallHistoryItem &record : records) {
            QCOMPARE(record.direction, std::optional<QString>(QStringLiteral("Outgoing")));
            QCOMPARE(record.status, std::optional<QString>(QStringLiteral("NO ANSWER")));
        }
    }

    void cleanupTestCase() {
        await(SipServiceFactory::instance().unregister());
        peer_.reset();
    }
};

QTEST_MAIN(DialPanelSipViewsTest)
#include "test_dial_panel_views_sip.moc"
