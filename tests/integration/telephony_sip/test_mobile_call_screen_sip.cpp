// The compact phone layout end to end: the mobile SIP service over the native engine's far side (played
// in process on the shared user agent), a private Kamailio with the demo extension 1002 played by the
// scripted peer's phone, and the local contact-centre server that receives the call log.

#include "Features/crm_features/missed_display/presentation/mobile/mobile_missed_calls_view.h"
#include "Features/crm_features/missed_display/presentation/widgets/missed_call_list_item.h"
#include "Features/dial_features/call_feature/data/call_repository.h"
#include "Features/dial_features/call_feature/logic/call_cubit.h"
#include "Features/dial_features/call_feature/presentation/mobile/attended_transfer_screen.h"
#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"
#include "Features/dial_features/call_feature/presentation/widgets/call_controls.h"
#include "Features/layout/logic/mobile_call_tracker.h"
#include "Features/layout/presentation/mobile/home.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/platform/android_sip_service.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/utils/run_detached.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/platform_utils.h"
#include "dev_server.h"
#include "peer_phone.h"
#include "support/fake_native_sip_engine.h"
#include "tcp_relay.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace kivora::mobile_sip_test {

using sip::peer::PeerAccount;
using sip::peer::PeerPhone;
using sip::testing::KamailioServer;
using sip::testing::TcpRelay;

class MobileCallScreenSipTest : public QObject {
    Q_OBJECT

    QTemporaryDir prefs_;
    KamailioServer kamailio_;
    // The agent's way to Kamailio, which a test can cut while the far phone keeps its own.
    std::unique_ptr<TcpRelay> relay_;
    DevServer server_;
    std::unique_ptr<PeerPhone> peer_;
    std::shared_ptr<sip::LocalMediaStream> peerTone_;
    std::unique_ptr<FakeNativeSipEngine> engine_;
    std::unique_ptr<QWidget> window_;
    Navigator *navigator_ = nullptr;

    static QCoro::Task<Result<media::MediaStreamPtr>> agentTone() {
        return MediaEngineProvider::engine().createToneStream(440);
    }

    Home *home() const { return window_->findChild<Home *>(); }
    // When the last call was seen to end (the service settles for a while after).
    std::optional<QDateTime> lastCallEnd_;

    // A call to 1002 placed by the mobile service, confirmed on both ends, with its call screen on top.
    CallScreenWidget *confirmedCallScreen() {
        peer_->autoAnswer = true;
        peer_->answerDelay = std::chrono::milliseconds(300);
        // The service takes a new call once the last one has settled.
        [this] {
            QTRY_VERIFY_WITH_TIMEOUT(!lastCallEnd_ || lastCallEnd_->msecsTo(Clock::instance().now()) >
                                                          AndroidSipService::postCallSettle.count(),
                                     5000);
        }();
        server_test::await(AndroidSipService::instance().makeCall(QStringLiteral("1002")));
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                navigator_->topPage() && navigator_->topPage()->findChild<CallScreenWidget *>() &&
                    navigator_->topPage()->findChild<CallScreenWidget *>()->cubit()->state().status ==
                        CallStatus::confirmed,
                10000);
            // The agent's end is confirmed when it sends the ACK; the far phone only once that ACK has
            // arrived, and until then it refuses a hold or a transfer of its own.
            QTRY_VERIFY_WITH_TIMEOUT(peer_->currentCall() && peer_->currentCall()->isEstablished(), 5000);
        }();
        return navigator_->topPage() ? navigator_->topPage()->findChild<CallScreenWidget *>() : nullptr;
    }

    // The far end hangs up; the call screen, if still open, leaves with its holder.
    void farEndHangsUp() {
        if (peer_->currentCall() && !peer_->currentCall()->isEnded())
            peer_->hangup();
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::ended, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!CallCubitManager::instance().current, 5000);
        while (navigator_->canPop())
            navigator_->pop();
        QTRY_VERIFY_WITH_TIMEOUT(home()->tracker()->currentCall() == nullptr, 5000);
    }

    // The relay lets the agent through again, and the agent connects at once instead of at the next
    // step of its back-off.
    bool agentBack() {
        sip::UserAgent &agent = SipServiceFactory::sipUaHelper();
        if (relay_->isCut() && !relay_->restore())
            return false;
        agent.registerAccount();
        return telephony_test::becomesRegistered(
            [&agent] {
                return agent.isConnected() && agent.isRegistered() && AndroidSipService::instance().isRegistered();
            },
            kamailio_);
    }

    // The hold control's label on the call screen ("Hold" or "Unhold").
    static QString holdControl(CallScreenWidget *screen) {
        for (const QString &label : {QStringLiteral("Hold"), QStringLiteral("Unhold")})
            if (screen->buttons() && screen->buttons()->findChild<QWidget *>(label))
                return label;
        return QString();
    }
    static void press(CallScreenWidget *screen, const QString &control) {
        auto *button = screen->buttons()->findChild<QWidget *>(control);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // A message bar the agent sees over the whole window: shown, with this text, and not covered.
    bool windowShowsBar(const QString &text) const {
        for (MessageBarArea *bar : window_->findChildren<MessageBarArea *>()) {
            if (!bar->isVisible() || bar->text() != text)
                continue;
            QWidget *atCentre = window_->childAt(bar->mapTo(window_.get(), bar->rect().center()));
            if (atCentre && (atCentre == bar || bar->isAncestorOf(atCentre)))
                return true;
        }
        return false;
    }
    // KIVORA_MOBILE_SHOTS names a folder for a look at the screens.
    void shoot(const QString &name) const {
        const QString folder = qEnvironmentVariable("KIVORA_MOBILE_SHOTS");
        if (!folder.isEmpty())
            window_->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private Q_SLOTS:
    void initTestCase() {
        MediaEngineProvider::configure(media_test::isolatedOptions(false));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::installFakeWakeLock();
        telephony_test::startTrustedKamailio(kamailio_);
        relay_ = std::make_unique<TcpRelay>(quint16(kamailio_.wssUrl().port()));
        QVERIFY(relay_->listen());
        server_.loadFixtures();
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), DevJson::array({"phone"}));

        server_test::openFreshPreferences(prefs_);
        SharedPref &store = SharedPref::preferences();
        HttpClient plain;
        const HttpResponse login =
            server_test::await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port)),
                                          Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        server_test::await(store.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        server_test::await(store.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        server_test::await(store.setString(QStringLiteral("accessToken"),
                                           QString::fromStdString(login.json()["data"]["access_token"])));
        server_test::await(store.setBool(QStringLiteral("showCid"), true));

        sl().reset();
        server_test::await(setupInjector());
        CallRepository::setStreamOpener(&agentTone);

        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        peerTone_ = WebRtcLocalStream::wrap(server_test::await(media.mediaEngine().createToneStream(880)).value());
        const QString peerUser = QStringLiteral("1002");
        peer_ =
            std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), peerUser, KamailioServer::password(peerUser),
                                                    kamailio_.domain(), kamailio_.caFile()},
                                        media, peerTone_);
        peer_->start();
        QTRY_VERIFY_WITH_TIMEOUT(peer_->isRegistered(), 10000);
        engine_ =
            std::make_unique<FakeNativeSipEngine>(SipServiceFactory::sipUaHelper(), kamailio_.caFile(), &agentTone);

        // The phone-only page as the router builds it, in its compact form.
        PlatformUtils::forceCompactScreens(true);
        appModeNotifier().setValue(AppMode::phoneOnly);
        window_ = std::make_unique<QWidget>();
        (new LocalizationsScope(window_.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        navigator_ = new Navigator(window_.get());
        (new QVBoxLayout(window_.get()))->setContentsMargins(0, 0, 0, 0);
        window_->layout()->addWidget(navigator_);
        NavigationService::instance().attach(navigator_, &SipServiceFactory::sipUaHelper());
        navigator_->pushReplacement(
            AppRouter::generateRoute({QStringLiteral("/home"), std::nullopt}, &SipServiceFactory::sipUaHelper()));
        window_->resize(400, 800);
        window_->show();
        QVERIFY(home());
        // This build runs as the desktop platform, where the compact layout opens no call screen.
        QVERIFY(!home()->tracker()->opensCallScreen());
        home()->tracker()->setOpensCallScreen(true);
        connect(&sipStateManager(), &SipStateManager::stateChanged, this, [this](const SipState &state) {
            if (state.callState == UnifiedCallState::ended)
                lastCallEnd_ = Clock::instance().now();
        });
        shoot(QStringLiteral("mobile-home"));
    }

    // Registered through the plug-in, a call placed by the mobile service opens the call screen, which
    // follows it to the confirmed call with tones both ways; its hang-up ends the call, the server gets
    // the call log and the screen's holder goes with the call.
    void placedCallIsFollowedByTheCallScreen() {
        AndroidSipService &service = AndroidSipService::instance();
        QUrl throughRelay = kamailio_.wssUrl();
        throughRelay.setPort(relay_->port());
        server_test::await(service.registerAccount(
            QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")), throughRelay.toString(),
            QStringLiteral("wss"), QStringLiteral("sip:1001@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(service.isRegistered(), 10000);
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connected);

        peer_->autoAnswer = true;
        peer_->answerDelay = std::chrono::milliseconds(300);
        server_test::await(service.makeCall(QStringLiteral("1002")));
        QTRY_VERIFY_WITH_TIMEOUT(navigator_->topPage() && navigator_->topPage()->findChild<CallScreenWidget *>(), 5000);
        CallScreenWidget *screen = navigator_->topPage()->findChild<CallScreenWidget *>();
        QPointer<CallCubit> holder(screen->cubit());
        QCOMPARE(holder->state().direction, QStringLiteral("outgoing"));
        QTRY_COMPARE_WITH_TIMEOUT(holder->state().status, CallStatus::confirmed, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::active, 5000);
        QCOMPARE(screen->buttons()->shownSet(), call_screen::ButtonSet::inCall);
        shoot(QStringLiteral("mobile-call-screen"));
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        telephony_test::verifyAudioBothWays(media.peerConnectionFor(engine_->microphone()),
                                            media.peerConnectionFor(peerTone_));
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY_WITH_TIMEOUT(holder->elapsedSeconds() >= 1, 3000);
        auto *end = screen->buttons()->findChild<QWidget *>(QStringLiteral("endCall"));
        QVERIFY(end);
        QTest::mouseClick(end, Qt::LeftButton, {}, end->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(peer_->lastState(), sip::CallState::Ended, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().callState, UnifiedCallState::ended, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(server_.callReports().reports(QStringLiteral("acme")).size(), std::size_t(1), 5000);
        const auto &report = server_.callReports().reports(QStringLiteral("acme")).front();
        QCOMPARE(QString::fromStdString(report.value("phone_number", "")), QStringLiteral("1002"));
        QCOMPARE(QString::fromStdString(report.value("direction", "")), QStringLiteral("outgoing"));
        QCOMPARE(QString::fromStdString(report.value("status", "")), QStringLiteral("ANSWERED"));
        QVERIFY(report.value("duration", 0) >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!holder, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!navigator_->topPage()->findChild<CallScreenWidget *>(), 5000);
        QVERIFY(home()->tracker()->currentCall() == nullptr);
        QCOMPARE(home()->tracker()->durationNotifier.value(), QStringLiteral("00:00"));
    }

    // A call asked for during a call from another page of the compact layout (the missed calls, with
    // the call screen minimised) is refused by the phone's one dial rule, and its bar shows over that
    // page in the agent's language; no second call is placed.
    void callAskedForDuringACallShowsItsRefusal_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("bar");
        QTest::newRow("English") << "en"
                                 << "Finish the current call first";
        QTest::newRow("Arabic") << "ar" << QStringLiteral("أنهِ المكالمة الحالية أولاً");
    }
    void callAskedForDuringACallShowsItsRefusal() {
        QFETCH(QString, language);
        QFETCH(QString, bar);
        QVERIFY(AndroidSipService::instance().isRegistered());
        CallScreenWidget *screen = confirmedCallScreen();
        QVERIFY(screen);
        const int invites = peer_->incomingCalls();
        window_->findChild<LocalizationsScope *>()->setLocale(AppLocale::fromName(language));
        // Minimised, then the missed calls.
        navigator_->pop();
        static_cast<void>(navigator_->push(AppRouter::generateRoute({QStringLiteral("/missedCalls"), std::nullopt},
                                                                    &SipServiceFactory::sipUaHelper())));
        MissedCallsViewBody *missed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((missed = navigator_->topPage()->findChild<MissedCallsViewBody *>()) != nullptr &&
                                     missed->listModel()->summary().status == CallListStatus::success,
                                 10000);
        MissedCallListItem *open = nullptr;
        for (QWidget *row : missed->findChildren<QWidget *>())
            if (auto *item = dynamic_cast<MissedCallListItem *>(row);
                item && !open && !MissedCallListItem::isDone(item->call()) && item->call().callerNumber)
                open = item;
        QVERIFY(open);
        open->completeSwipe();
        QTRY_VERIFY_WITH_TIMEOUT(windowShowsBar(bar), 5000);
        shoot(QStringLiteral("mobile-refused-call-") + language);
        QCOMPARE(peer_->incomingCalls(), invites);
        QVERIFY(peer_->currentCall() && peer_->currentCall()->isEstablished());
        window_->findChild<LocalizationsScope *>()->setLocale(AppLocale::fromName(QStringLiteral("en")));
        farEndHangsUp();
    }

    // The call screen shows the agent's hold once the far end has taken it; a refused hold (488) rolls
    // back with a bar saying why and the count goes on; the far end's own hold shows as "On hold"
    // without an Unhold for the agent, without the agent's hold and without stopping the count.
    void callScreenHoldFollowsTheFarEnd_data() {
        QTest::addColumn<QString>("who");  // "agent": the agent presses Hold; "far end": the far end holds
        QTest::addColumn<bool>("refuse");  // the far end refuses re-offers with 488
        QTest::addColumn<QString>("line"); // the status line once answered
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("bar"); // its start; "" none
        QTest::addColumn<bool>("counting");
        QTest::newRow("taken") << "agent" << false << "On hold"
                               << "Unhold"
                               << "" << false;
        QTest::newRow("refused") << "agent" << true << ""
                                 << "Hold"
                                 << "Hold failed: the other phone does not support it. The customer still hears you."
                                 << true;
        QTest::newRow("the far end holds") << "far end" << false << "On hold"
                                           << "Hold"
                                           << "" << true;
    }
    void callScreenHoldFollowsTheFarEnd() {
        QFETCH(QString, who);
        QFETCH(bool, refuse);
        QFETCH(QString, line);
        QFETCH(QString, control);
        QFETCH(QString, bar);
        QFETCH(bool, counting);
        CallScreenWidget *screen = confirmedCallScreen();
        QVERIFY(screen);
        QPointer<CallCubit> holder(screen->cubit());
        const sip::CallPtr call = holder->repository()->call();
        peer_->refuseReoffers = refuse;
        const int refusedBefore = peer_->refusedReoffers();
        if (who == u"agent") {
            press(screen, QStringLiteral("Hold"));
            // Asked, not answered yet: nothing says "On hold".
            QVERIFY(screen->callerInfo()->statusText() != QStringLiteral("On hold"));
            if (refuse)
                QTRY_VERIFY_WITH_TIMEOUT(screen->messageBars()->isShowingBar(), 5000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(call->isOnHold(), 5000);
        } else {
            QVERIFY(peer_->hold());
            QTRY_VERIFY_WITH_TIMEOUT(call->isRemoteHold(), 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(holdControl(screen), control, 2000);
        const int seconds = holder->elapsedSeconds();
        if (counting)
            QTRY_VERIFY_WITH_TIMEOUT(holder->elapsedSeconds() > seconds, 3000);
        QCOMPARE(screen->callerInfo()->statusText(), line.isEmpty() ? holder->state().timeLabel : line);
        QCOMPARE(screen->messageBars()->isShowingBar(), !bar.isEmpty());
        if (!bar.isEmpty())
            QVERIFY2(screen->messageBars()->text().startsWith(bar), qPrintable(screen->messageBars()->text()));
        QCOMPARE(peer_->refusedReoffers() - refusedBefore, refuse ? 1 : 0);
        // The shared flag is the agent's hold only, and the agent asked for none when the far end held.
        QCOMPARE(home()->tracker()->holdNotifier.value(), call->isOnHold());
        QCOMPARE(call->isOnHold(), who == u"agent" && !refuse);
        shoot(QStringLiteral("mobile-hold-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        peer_->refuseReoffers = false;
        farEndHangsUp();
    }

    // Digits pressed on the call screen's keypad reach the far end in order. While the agent's
    // connection is down they do not: the far end never gets them, not even once the connection is
    // back, and one red bar names them with why in words. A digit pressed once the connection is up
    // again reaches the far end, with no further bar.
    void callScreenKeypadDigitsReachTheFarEndOrAreNamed_data() {
        QTest::addColumn<bool>("connectionDown"); // while the digits are pressed
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("received"); // by the far end, before the last digit
        QTest::addColumn<QString>("bar");
        QTest::newRow("connection up") << false << "12#"
                                       << "12#"
                                       << "";
        QTest::newRow("connection down") << true << "123459"
                                         << ""
                                         << QStringLiteral("Digits not sent: %1. No connection to the phone server.")
                                                .arg(ltrIsolated(QStringLiteral("123459")));
    }
    void callScreenKeypadDigitsReachTheFarEndOrAreNamed() {
        QFETCH(bool, connectionDown);
        QFETCH(QString, pressed);
        QFETCH(QString, received);
        QFETCH(QString, bar);
        CallScreenWidget *screen = confirmedCallScreen();
        QVERIFY(screen);
        peer_->clearDigits();
        // Every bar the agent saw, read as the screen has just shown it.
        QStringList barsShown;
        connect(screen->cubit(), &CubitBase::stateChanged, screen, [screen, &barsShown] {
            const QString shown = screen->messageBars()->isShowingBar() ? screen->messageBars()->text() : QString();
            if (!shown.isEmpty() && (barsShown.isEmpty() || barsShown.last() != shown))
                barsShown << shown;
        });
        press(screen, QStringLiteral("Keypad"));
        // The keypad has no meta-object of its own: found by its name.
        auto *numpad = static_cast<NumpadWidget *>(screen->findChild<QWidget *>(QStringLiteral("NumpadWidget")));
        QVERIFY(numpad);
        if (connectionDown) {
            relay_->cut();
            QTRY_VERIFY_WITH_TIMEOUT(!SipServiceFactory::sipUaHelper().isConnected(), 5000);
        }
        for (QChar key : pressed)
            numpad->pressKey(key);
        QTRY_COMPARE_WITH_TIMEOUT(peer_->receivedDigits(), received, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(barsShown, bar.isEmpty() ? QStringList() : QStringList{bar}, 5000);
        if (!bar.isEmpty())
            QVERIFY(windowShowsBar(bar));
        shoot(QStringLiteral("mobile-digits-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        if (connectionDown)
            QVERIFY(agentBack());

        // The last digit goes through the same server after everything before it.
        numpad = static_cast<NumpadWidget *>(screen->findChild<QWidget *>(QStringLiteral("NumpadWidget")));
        QVERIFY(numpad);
        numpad->pressKey(QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(peer_->receivedDigits(), received + QLatin1Char('0'), 5000);
        QCOMPARE(barsShown, bar.isEmpty() ? QStringList() : QStringList{bar});
        QVERIFY(peer_->currentCall() && peer_->currentCall()->isEstablished());
        farEndHangsUp();
    }

    // The attended transfer screen says "On hold" for the original call only once the far end has
    // taken the hold: a refused hold never shows it, and the transfer stops.
    void attendedTransferScreenShowsOnlyATakenHold() {
        CallScreenWidget *screen = confirmedCallScreen();
        QVERIFY(screen);
        const sip::CallPtr call = screen->cubit()->repository()->call();
        peer_->refuseReoffers = true;
        bool holdShown = false;
        QPointer<QWidget> transferPage;
        const auto look = [&] {
            auto *page = navigator_->topPage() ? navigator_->topPage()->findChild<AttendedTransferScreen *>() : nullptr;
            if (!page && navigator_->topPage())
                page = qobject_cast<AttendedTransferScreen *>(navigator_->topPage());
            if (!page)
                return;
            transferPage = page;
            for (QLabel *label : page->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("On hold") && label->isVisibleTo(page))
                    holdShown = true;
        };
        QObject watcher;
        connect(&TransferManager::instance(), &TransferManager::changed, &watcher, look);
        runDetached(screen->handleAttendedTransfer(QStringLiteral("1003")));
        look();
        QVERIFY(transferPage);
        QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
        look();
        QVERIFY(!holdShown);
        QVERIFY(!call->isOnHold());
        QCOMPARE(peer_->refusedReoffers() > 0, true);
        peer_->refuseReoffers = false;
        farEndHangsUp();
    }

    // Whatever a test left: the far end hangs up, the pages go, the language is English again.
    void cleanup() {
        peer_->refuseReoffers = false;
        if (relay_->isCut())
            QVERIFY(agentBack());
        if (peer_->currentCall() && !peer_->currentCall()->isEnded())
            farEndHangsUp();
        window_->findChild<LocalizationsScope *>()->setLocale(AppLocale::fromName(QStringLiteral("en")));
    }

    void cleanupTestCase() {
        if (AndroidSipService::exists())
            AndroidSipService::instance().dispose();
        window_.reset();
        NavigationService::instance().attach(nullptr, nullptr);
        engine_.reset();
        peer_.reset();
        PlatformUtils::forceCompactScreens(false);
    }
};

} // namespace kivora::mobile_sip_test

QTEST_MAIN(kivora::mobile_sip_test::MobileCallScreenSipTest)
#include "test_mobile_call_screen_sip.moc"
