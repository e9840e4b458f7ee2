// The compact phone layout end to end: the mobile SIP service over the native engine's far side (played
// in process on the shared user agent), a private Kamailio with the demo extension 1002 played by the
// scripted peer's phone, and the local contact-centre server that receives the call log.

#include "Features/dial_features/call_feature/data/call_repository.h"
#include "Features/dial_features/call_feature/logic/call_cubit.h"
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
#include "core/widgets/platform_utils.h"
#include "dev_server.h"
#include "peer_phone.h"
#include "support/fake_native_sip_engine.h"
#include "telephony_audio.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QVBoxLayout>
#include <QtTest>

namespace kivora::mobile_sip_test {

using sip::peer::PeerAccount;
using sip::peer::PeerPhone;
using sip::testing::KamailioServer;

class MobileCallScreenSipTest : public QObject {
    Q_OBJECT

    QTemporaryDir prefs_;
    KamailioServer kamailio_;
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
        shoot(QStringLiteral("mobile-home"));
    }

    // Registered through the plug-in, a call placed by the mobile service opens the call screen, which
    // follows it to the confirmed call with tones both ways; its hang-up ends the call, the server gets
    // the call log and the screen's holder goes with the call.
    void placedCallIsFollowedByTheCallScreen() {
        AndroidSipService &service = AndroidSipService::instance();
        server_test::await(service.registerAccount(
            QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")), kamailio_.wssUrl().toString(),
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
