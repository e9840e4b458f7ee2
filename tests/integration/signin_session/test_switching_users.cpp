#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "Features/auth_feature/presentation/windows/windows_server_mode_toggle.h"
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"
#include "Features/auth_feature/presentation/windows/windows_text_field.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"
#include "Features/dial_features/dial_panel/presentation/dial_view.h"
#include "Features/dial_features/dial_panel/presentation/number_display.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/networking/http_client_factory.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"
#include "core/widgets/app_dialog_view.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pulse_server.h"
#include "integration/telephony_sip/telephony_kamailio.h"
#include "peer_phone.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/utils/bidi_text.h"
#include "libs/sip/ua/user_agent.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
using media_test::PulseServer;
using server_test::await;

namespace {

constexpr int switchingWaitMs = 20000;

// The tenants' fixtures with their SIP sockets on this test's Kamailio. Globex's agent gets the phone
// and a workspace to open, so that both users can call.
QString switchingFixtures(const QTemporaryDir &dir, const QUrl &socketUrl) {
    const QDir source(QStringLiteral(KIVORA_DEVSERVER_FIXTURES));
    for (const QString &name : source.entryList({QStringLiteral("*.json")})) {
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(in.readAll());
        text.replace(QStringLiteral("wss://127.0.0.1:8089/ws"), socketUrl.toString());
        text.replace(QStringLiteral("ws://127.0.0.1:8088/ws"), socketUrl.toString());
        if (name == QLatin1String("globex.json")) {
            text.replace(QStringLiteral("\"screen_after_login\": \"dashboard\""),
                         QStringLiteral("\"screen_after_login\": \"home\""));
            text.replace(QStringLiteral("\"permissions\": [\"crm\", \"reporting\"]"),
                         QStringLiteral("\"permissions\": [\"phone\", \"crm\", \"reporting\"]"));
        }
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(text.toUtf8());
    }
    return dir.path();
}

void tapCentre(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

} // namespace

// Two agents of two tenants, one after the other at the same desk, through the application's real
// window: sign-in screen, workspace, settings with the microphone test, the profile's sign-out, and
// calls on a private Kamailio with the demo extension 1002 played by the scripted peer.
class SwitchingUsersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PulseServer> pulse_;
    KamailioServer kamailio_;
    QTemporaryDir fixtures_;
    QTemporaryDir preferences_;
    DevServer server_;
    QtWindowManager windowManager_;
    std::unique_ptr<QWidget> window_;
    ZambrelApp *root_ = nullptr;
    std::unique_ptr<PeerPhone> peer_;

    LoginPage *loginPage() const { return root_->findChild<LoginPage *>(); }

    // The message dialog open over the window, not one still closing.
    AppDialogView *openDialog() const {
        for (AppDialogView *view : root_->window()->findChildren<AppDialogView *>())
            if (!view->isClosing())
                return view;
        return nullptr;
    }

    void signIn(const QString &company, const QString &email, const QString &password) {
        LoginPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = loginPage()) && page->isVisible(), switchingWaitMs);
        DesktopFormPanel *form = page->windowsLogin()->formPanel();
        // The local server is this machine's choice, stored before the first sign-in: every sign-in
        // screen, the one after a sign-out too, shows it picked.
        QVERIFY2(form->serverModeToggle()->localOption()->isSelected(), "the machine's server is not shown picked");
        for (const auto &[field, text] :
             {std::pair{form->companyField(), company}, std::pair{form->emailField(), email},
              std::pair{form->passwordField(), password}}) {
            field->lineEdit()->setFocus();
            field->lineEdit()->clear();
            QTest::keyClicks(field->lineEdit(), text);
        }
        tapCentre(form->signInButton());
        AppDialogView *welcome = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((welcome = openDialog()), switchingWaitMs);
        QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->buttonRect().center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<LayoutScreen *>(), switchingWaitMs);
    }

    // The workspace's settings section (or the phone-only window's settings).
    CompactSettingsView *openSettings() {
        CompactSettingsView *view = nullptr;
        [&] {
            DashboardLayoutScreen *dashboard = nullptr;
            WindowsPhoneOnlyView *phoneOnly = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dashboard = root_->findChild<DashboardLayoutScreen *>()) ||
                                         (phoneOnly = root_->findChild<WindowsPhoneOnlyView *>()),
                                     switchingWaitMs);
            if (dashboard)
                dashboard->sections()->emit(DashboardSection::settings);
            else if (!phoneOnly->showSettings())
                phoneOnly->toggleSettings();
            QTRY_VERIFY((view = root_->findChild<CompactSettingsView *>()) && view->isVisible());
        }();
        return view;
    }

    static void clickTab(CompactSettingsView *view, int index) {
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(index)),
                          Qt::LeftButton);
    }
    static QAbstractButton *button(const QWidget *in, const char *name) {
        return in->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }

    // The level row keeps its room between tests and shows only while one runs.
    static bool levelShown(const QWidget *settings) {
        const auto *row = settings->findChild<SettingsLevelRow *>();
        return row && row->isVisible();
    }

    // The device lists of the settings' Facilities tab; found anew, as the card is rebuilt when they change.
    static QComboBox *deviceList(const QWidget *settings, const char *name) {
        return settings->findChild<QComboBox *>(QString::fromLatin1(name));
    }
    // The agent picks a device in a list, as a click on it does.
    static void choose(QComboBox *list, const QString &deviceId) {
        const int index = list->findData(deviceId);
        QVERIFY2(index > 0, qPrintable(deviceId));
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }

    // The sinks the process plays on, the microphones' feeds left out.
    QStringList sinksPlayedOn() const {
        QStringList sinks = pulse_->sinksInUse();
        sinks.removeIf([](const QString &sink) { return sink.endsWith(QLatin1String("_feed")); });
        sinks.removeDuplicates();
        return sinks;
    }

    // Test Mic, while it runs: the microphone it records from. Stopped again after.
    QStringList testMicRecordsFrom(CompactSettingsView *settings) {
        QStringList sources;
        [&] {
            QTRY_VERIFY(button(settings, "testMic"));
            QTest::mouseClick(button(settings, "testMic"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(levelShown(settings), switchingWaitMs);
            QTRY_COMPARE(button(settings, "testMic")->text(), QStringLiteral("Stop Test"));
            // The button answers at once; the microphone opens without holding up the window.
            QTRY_VERIFY_WITH_TIMEOUT(!(sources = pulse_->sourcesInUse()).isEmpty(), switchingWaitMs);
            QTest::mouseClick(button(settings, "testMic"), Qt::LeftButton);
            // Stopping closes the capture device, which takes a while on a busy sound server.
            QTRY_VERIFY_WITH_TIMEOUT(!levelShown(settings), switchingWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!DesktopPermissionService::instance().isMicTestRunning(), switchingWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(pulse_->sourcesInUse(), QStringList(), switchingWaitMs);
        }();
        return sources;
    }

    DesktopDialPanel *dialPanel() const {
        DesktopDialPanel *panel = nullptr;
        (void)QTest::qWaitFor([&] { return (panel = root_->findChild<DesktopDialPanel *>()) != nullptr; },
                              switchingWaitMs);
        return panel;
    }

    DialView *dialView() const {
        DesktopDialPanel *panel = dialPanel();
        return panel ? qobject_cast<DialView *>(panel->currentView()) : nullptr;
    }

    // Whether the dialer is on screen and shows a typed number masked as the tenant says.
    bool dialerMasks(bool masked) const {
        DialView *dial = dialView();
        return dial && dial->numberDisplay()->field()->isMasked() == masked;
    }

private Q_SLOTS:
    void initTestCase() {
        pulse_ = std::make_unique<PulseServer>();
        QVERIFY2(pulse_->isReady(), "PulseAudio did not start");
        MediaEngineProvider::configure(media_test::isolatedOptions(true));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
        telephony_test::startTrustedKamailio(kamailio_);
        const QString fixtures = switchingFixtures(fixtures_, kamailio_.wssUrl());
        QVERIFY(!fixtures.isEmpty());
        server_.loadFixtures(fixtures);
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        server_test::openFreshPreferences(preferences_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        StartupHooks startup;
        installApplicationHooks(startup, SessionHooks::instance());
        WindowManager::setInstance(&windowManager_);
        // The program's own: the dial panel's calls open the microphone chosen in Settings.
        await(startup.setupInjector());
        startCallController().setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });

        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto tone = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(880)).value());
        const QString peerUser = QStringLiteral("1002");
        peer_ =
            std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), peerUser, KamailioServer::password(peerUser),
                                                    kamailio_.domain(), kamailio_.caFile()},
                                        media, tone);
        peer_->start();
        QTRY_VERIFY_WITH_TIMEOUT(peer_->isRegistered(), 10000);

        root_ = settings_test::showRootView(window_, windowManager_, {1440, 1000}, QStringLiteral("/login"));
    }

    void cleanupTestCase() {
        delete root_;
        window_.reset();
        peer_.reset();
        WindowManager::setInstance(nullptr);
    }

    // Sign in as A, test the microphone, sign out, sign in as B of another tenant, call and be called.
    void theNextUserWorksUnderTheirOwnIdentity() {
        signIn(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        QTRY_VERIFY_WITH_TIMEOUT(SipServiceFactory::sipUaHelper().isRegistered(), switchingWaitMs);
        // Acme shows caller numbers: the first dialer of the session already does.
        QTRY_VERIFY_WITH_TIMEOUT(dialerMasks(false), switchingWaitMs);
        // A customer A clicked before leaving the desk.
        dialPanel()->controller().setNumber(QStringLiteral("+971501234567"));

        CompactSettingsView *settings = openSettings();
        QVERIFY(settings);
        clickTab(settings, 1);
        // A chooses a headset's microphone and speaker, and tests the microphone.
        QTRY_VERIFY(deviceList(settings, "microphoneSelector") &&
                    deviceList(settings, "microphoneSelector")->count() > 2);
        choose(deviceList(settings, "microphoneSelector"), QStringLiteral("mic440"));
        QTRY_COMPARE(MediaEngineProvider::engine().inputDeviceId(), QStringLiteral("mic440"));
        QTRY_VERIFY(deviceList(settings, "speakerSelector") && deviceList(settings, "speakerSelector")->count() > 2);
        choose(deviceList(settings, "speakerSelector"), QStringLiteral("headphones"));
        QTRY_COMPARE(MediaEngineProvider::engine().outputDeviceId(), QStringLiteral("headphones"));
        QCOMPARE(testMicRecordsFrom(settings), QStringList{QStringLiteral("mic440")});
        // Choosing made them the desktop's defaults; the desktop (another program) then takes its own back.
        pulse_->pactl({"set-default-source", "microphone"});
        pulse_->pactl({"set-default-sink", "speakers"});

        clickTab(settings, 0);
        QTRY_VERIFY(button(settings, "signOutButton"));
        QTest::mouseClick(button(settings, "signOutButton"), Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmSignOut")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(loginPage(), switchingWaitMs);
        QTRY_VERIFY(!SessionManager::instance().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!SipServiceFactory::sipUaHelper().isRegistered(), switchingWaitMs);

        signIn(QStringLiteral("globex"), QStringLiteral("agent@globex.test"), QStringLiteral("Agent#1003"));
        QTRY_VERIFY_WITH_TIMEOUT(SipServiceFactory::sipUaHelper().isRegistered(), switchingWaitMs);
        QCOMPARE(SipServiceFactory::sipUaHelper().settings().uri, QStringLiteral("sip:1003@127.0.0.1"));
        // Globex hides caller numbers.
        QTRY_VERIFY_WITH_TIMEOUT(dialerMasks(true), switchingWaitMs);
        // Nothing of A's on B's screens.
        QVERIFY(dialPanel()->controller().state().numberText.isEmpty());
        QVERIFY(dialView()->numberDisplay()->field()->text().isEmpty());

        settings = openSettings();
        QVERIFY(settings);
        clickTab(settings, 0);
        QTRY_COMPARE(withoutIsolates(settings->findChild<QLabel *>(QStringLiteral("profileExtension"))->text()),
                     QStringLiteral("Extension 1003"));
        // B sees the system's defaults in the lists, and Test Mic and the calls use them: nothing of A's headset.
        clickTab(settings, 1);
        QTRY_VERIFY(deviceList(settings, "microphoneSelector") && deviceList(settings, "speakerSelector"));
        QTRY_COMPARE(deviceList(settings, "microphoneSelector")->currentText(), QStringLiteral("System Default"));
        QTRY_COMPARE(deviceList(settings, "speakerSelector")->currentText(), QStringLiteral("System Default"));
        QCOMPARE(testMicRecordsFrom(settings), QStringList{QStringLiteral("microphone")});
        clickTab(settings, 0);

        // Placed: the far end sees B's extension in the INVITE's From.
        DesktopDialPanel *panel = dialPanel();
        QVERIFY(panel);
        DialPanelController &controller = panel->controller();
        controller.setNumber(QStringLiteral("1002"));
        auto *dial = qobject_cast<DialView *>(panel->currentView());
        QVERIFY(dial);
        QTRY_VERIFY(dial->callButton()->isEnabled());
        tapCentre(dial->callButton());
        QTRY_VERIFY_WITH_TIMEOUT(controller.state().callConfirmed, switchingWaitMs);
        QVERIFY(peer_->currentCall());
        QCOMPARE(peer_->currentCall()->remoteIdentity(), QStringLiteral("1003"));
        QCOMPARE(pulse_->sourcesInUse(), QStringList{QStringLiteral("microphone")});
        QTRY_VERIFY(!sinksPlayedOn().isEmpty());
        QCOMPARE(sinksPlayedOn(), QStringList{QStringLiteral("speakers")});
        controller.hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.state().isInCall, 5000);
        // A new call right after a clean-up would be taken for a late event of the old one.
        QTest::qWait(1100);

        // Received: 1003 rings here and nowhere else.
        QVERIFY(peer_->call(QStringLiteral("1003")));
        QTRY_VERIFY_WITH_TIMEOUT(controller.state().isRinging || controller.state().callConfirmed, switchingWaitMs);
        if (!controller.state().callConfirmed)
            controller.answerIncomingCall();
        QTRY_VERIFY_WITH_TIMEOUT(controller.state().callConfirmed, switchingWaitMs);
        controller.hangup();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.state().isInCall, 5000);
    }
};

QTEST_MAIN(SwitchingUsersTest)
#include "test_switching_users.moc"
