#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/dial_view.h"
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "Features/dial_features/dial_panel/presentation/listen_in_view.h"
#include "core/localization/localizations_scope.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/spy_call_service.h"
#include "core/utils/bidi_text.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "support/skipping_clock.h"
#include "tcp_relay.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
using kivora::sip::testing::TcpRelay;
using server_test::await;

// What becomes of the agent's connection to the SIP server around the digits typed.
enum class DigitsConnection {
    up,              // it stays up
    backAtOnce,      // it is down while they are typed and back right after, within the second they may wait
    backAfterFailed, // it is down while they are typed and comes back only after they were given up
    slowAnswer,      // it stays up, but the server's answers reach the agent only after those behind the
                     // first digit were given up
};
Q_DECLARE_METATYPE(DigitsConnection)

// Digits typed on the in-call dial view of the panel that start-up builds, for agent 1001, whose
// connection to a private Kamailio runs through a relay the test can cut while everyone else keeps
// theirs; the customer 1002 and the PBX's listen-in service 6084 are played by the scripted peer's
// phones, which write down the digits they receive by INFO.
class DialPanelDigitsSipTest : public QObject {
    Q_OBJECT

    // Installed before anything reads the application's clock, and gone after.
    SkippingClock clock_;
    QTemporaryDir dir_;
    KamailioServer kamailio_;
    std::unique_ptr<TcpRelay> relay_;
    DialPanelController *controller_ = nullptr;
    std::unique_ptr<PeerPhone> customer_;
    std::unique_ptr<PeerPhone> listenIn_;
    std::unique_ptr<QWidget> window_;
    DesktopDialPanel *panel_ = nullptr;
    // The bars the panel showed for the notices of this test, as the agent read them.
    QStringList barsShown_;

    const DialPanelState &state() const { return controller_->state(); }
    static kivora::sip::UserAgent &agent() { return SipServiceFactory::sipUaHelper(); }

    static void tapControl(QWidget *control) {
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }

    // Typed on the keyboard while the view has the focus, as the agent types them.
    static void typeDigits(InCallView *view, const QString &digits) {
        for (QChar digit : digits)
            QTest::keyClick(view, digit.toLatin1());
    }

    std::unique_ptr<PeerPhone> startFarPhone(const QString &user, double tone) {
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        auto stream = WebRtcLocalStream::wrap(await(media.mediaEngine().createToneStream(tone)).value());
        auto phone = std::make_unique<PeerPhone>(PeerAccount{kamailio_.wssUrl(), user, KamailioServer::password(user),
                                                             kamailio_.domain(), kamailio_.caFile()},
                                                 media, stream);
        phone->answerDelay = std::chrono::milliseconds(200);
        phone->start();
        return phone;
    }

    // The relay lets the agent through again, and the agent connects at once (as its Reconnect does)
    // instead of at the next step of its back-off.
    bool agentBack() {
        if (relay_->isCut() && !relay_->restore())
            return false;
        agent().registerAccount();
        return telephony_test::becomesRegistered([] { return agent().isConnected() && agent().isRegistered(); },
                                                 kamailio_);
    }

private Q_SLOTS:
    void initTestCase() {
        controller_ = telephony_test::startProductionPhone(kamailio_, dir_);
        QVERIFY(controller_);
        controller_->setMicrophonePermission([]() -> QCoro::Task<bool> { co_return true; });
        relay_ = std::make_unique<TcpRelay>(quint16(kamailio_.wssUrl().port()));
        QVERIFY(relay_->listen());

        customer_ = startFarPhone(QStringLiteral("1002"), 880);
        listenIn_ = startFarPhone(QStringLiteral("6084"), 220);

        QUrl throughRelay = kamailio_.wssUrl();
        throughRelay.setPort(relay_->port());
        SipUaService &service = SipServiceFactory::desktopService();
        service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
        await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                      throughRelay.toString(), QStringLiteral("wss"),
                                      QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([this] { return state().isRegistered; }, kamailio_));
        QTRY_VERIFY_WITH_TIMEOUT(customer_->isRegistered() && listenIn_->isRegistered(), 10000);
    }

    void init() {
        window_ = std::make_unique<QWidget>();
        (new LocalizationsScope(window_.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        (new QVBoxLayout(window_.get()))->setContentsMargins(0, 0, 0, 0);
        panel_ = new DesktopDialPanel(false, window_.get());
        window_->layout()->addWidget(panel_);
        window_->resize(340, 720);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(&panel_->controller(), controller_);
        // Connected after the panel: the bar is read as the panel has just shown it.
        barsShown_.clear();
        connect(controller_, &DialPanelController::notice, window_.get(),
                [this] { barsShown_ << (panel_->bar()->isShowingBar() ? panel_->bar()->text() : QString()); });
        customer_->clearDigits();
        listenIn_->clearDigits();
    }

    void cleanup() {
        relay_->releaseReplies();
        if (!agent().isConnected())
            QVERIFY(agentBack());
        telephony_test::endTheAgentsCall(*controller_);
        window_.reset();
        // A new call right after a clean-up would be taken for a late event of the old one.
        QTest::qWait(1100);
    }

    // Digits show in the strip at once, and as sent only once the customer's phone took them. Those
    // that could not go are never shown as sent: a red bar names them, the customer gets none of them,
    // not even once the connection is back or the late answer came. A digit waits a second at most,
    // for the connection being restored or for the answer to the digit before it: back within that,
    // the digits go, in the order typed. Then a last digit, typed once the connection is up, reaches
    // the customer after whatever else did.
    void typedDigitsShowAsSentOnlyOnceTaken_data() {
        QTest::addColumn<DigitsConnection>("connection");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("received"); // by the customer, before the last digit
        QTest::addColumn<QString>("notSent");  // shown as not sent in the strip
        QTest::addColumn<QString>("bar");
        QTest::newRow("connection up") << DigitsConnection::up << "12#"
                                       << "12#"
                                       << ""
                                       << "";
        QTest::newRow("connection down") << DigitsConnection::backAfterFailed << "123459"
                                         << ""
                                         << "123459"
                                         << QStringLiteral("Digits not sent: %1. No connection to the phone server.")
                                                .arg(ltrIsolated(QStringLiteral("123459")));
        QTest::newRow("connection back within a second") << DigitsConnection::backAtOnce << "7*8"
                                                         << "7*8"
                                                         << ""
                                                         << "";
        QTest::newRow("slow answer") << DigitsConnection::slowAnswer << "123"
                                     << "1"
                                     << "23"
                                     << QStringLiteral("Digits not sent: %1. The other side answered too slowly to "
                                                       "send them in time.")
                                            .arg(ltrIsolated(QStringLiteral("23")));
    }

    void typedDigitsShowAsSentOnlyOnceTaken() {
        QFETCH(DigitsConnection, connection);
        QFETCH(QString, typed);
        QFETCH(QString, received);
        QFETCH(QString, notSent);
        QFETCH(QString, bar);
        clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
        controller_->setNumber(QStringLiteral("1002"));
        auto *dial = qobject_cast<DialView *>(panel_->currentView());
        QVERIFY(dial);
        QTRY_VERIFY(dial->callButton()->isEnabled());
        tapControl(dial->callButton());
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall() && customer_->currentCall()->isEstablished(), 5000);
        auto *view = qobject_cast<InCallView *>(panel_->currentView());
        QVERIFY(view);
        QCOMPARE(view->variant(), InCallView::Variant::inCallDial);
        const bool connectionDown = connection != DigitsConnection::up && connection != DigitsConnection::slowAnswer;
        if (connectionDown) {
            relay_->cut();
            QTRY_VERIFY_WITH_TIMEOUT(!agent().isConnected(), 5000);
        }
        if (connection == DigitsConnection::slowAnswer)
            relay_->holdReplies();
        view->setFocus();
        typeDigits(view, typed);
        QVERIFY(view->keypad()->isVisible());
        QCOMPARE(view->keypad()->digitsShown(), typed);
        if (connection != DigitsConnection::up)
            QCOMPARE(view->keypad()->digitsShown(DtmfDigitStatus::sent), QString());
        if (connection == DigitsConnection::backAtOnce)
            QVERIFY(agentBack());
        if (connection == DigitsConnection::slowAnswer) {
            // The customer took the first digit; its answer is still on the way when those behind it
            // are given up, and only then reaches the agent.
            QTRY_COMPARE_WITH_TIMEOUT(view->keypad()->digitsShown(DtmfDigitStatus::notSent), notSent, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(customer_->receivedDigits(), received, 5000);
            QCOMPARE(view->keypad()->digitsShown(DtmfDigitStatus::pending), received);
            relay_->releaseReplies();
        }

        QTRY_COMPARE_WITH_TIMEOUT(view->keypad()->digitsShown(DtmfDigitStatus::pending), QString(), 5000);
        QCOMPARE(view->keypad()->digitsShown(DtmfDigitStatus::notSent), notSent);
        QCOMPARE(view->keypad()->digitsShown(DtmfDigitStatus::sent), received);
        QTRY_COMPARE(barsShown_, bar.isEmpty() ? QStringList() : QStringList{bar});
        if (connection == DigitsConnection::backAfterFailed)
            QVERIFY(agentBack());

        // The last digit goes through the same server after everything before it.
        QTest::keyClick(view, '0');
        QTRY_COMPARE_WITH_TIMEOUT(customer_->receivedDigits(), received + QLatin1Char('0'), 5000);
        QTRY_COMPARE(view->keypad()->digitsShown(DtmfDigitStatus::sent), received + QLatin1Char('0'));
        QCOMPARE(barsShown_, bar.isEmpty() ? QStringList() : QStringList{bar});

        tapControl(view->hangupSection()->hangupButton());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
    }

    // The listen-in goes live only once the service took every digit of the extension. Digits that
    // could not go are named in the red bar and the send action offers them again; sent once the
    // connection is back, the service gets them, and only them.
    void listenInIsLiveOnlyOnceTheServiceTookTheExtension_data() {
        QTest::addColumn<bool>("connectionDown"); // while the extension is sent
        QTest::addColumn<QString>("phase");       // the phase line then, without the call timer
        QTest::addColumn<QString>("send");        // the send action's label then
        QTest::addColumn<QString>("received");    // by the service then
        QTest::addColumn<QString>("bar");
        QTest::newRow("connection up") << false << "LIVE • "
                                       << "RESEND"
                                       << "78"
                                       << "";
        QTest::newRow("connection down") << true << "SPY ACTIVE"
                                         << "INJECT NOW"
                                         << ""
                                         << QStringLiteral("Digits not sent: %1. No connection to the phone server.")
                                                .arg(ltrIsolated(QStringLiteral("78")));
    }

    void listenInIsLiveOnlyOnceTheServiceTookTheExtension() {
        QFETCH(bool, connectionDown);
        QFETCH(QString, phase);
        QFETCH(QString, send);
        QFETCH(QString, received);
        QFETCH(QString, bar);
        clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("78"), QStringLiteral("inbound"), QStringLiteral("k")});
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::armed, 8000);
        auto *view = qobject_cast<ListenInView *>(panel_->currentView());
        QVERIFY(view);
        if (connectionDown) {
            relay_->cut();
            QTRY_VERIFY_WITH_TIMEOUT(!agent().isConnected(), 5000);
        }
        QVERIFY(view->sendButton()->isActive());
        tapControl(view->sendButton());
        QTRY_COMPARE_WITH_TIMEOUT(state().spyPhase, SpyPhase::active, 5000);
        QVERIFY2(view->phaseText().startsWith(phase), qPrintable(view->phaseText()));
        QCOMPARE(view->sendButton()->label(), send);
        QTRY_COMPARE(barsShown_, bar.isEmpty() ? QStringList() : QStringList{bar});

        // Sent again once the connection is up: the service hears it after whatever came before.
        if (connectionDown)
            QVERIFY(agentBack());
        tapControl(view->sendButton());
        QTRY_COMPARE_WITH_TIMEOUT(listenIn_->receivedDigits(), received + QStringLiteral("78"), 5000);
        QTRY_VERIFY(view->phaseText().startsWith(QStringLiteral("LIVE • ")));
        QCOMPARE(view->sendButton()->label(), QStringLiteral("RESEND"));
    }

    void cleanupTestCase() {
        await(SipServiceFactory::instance().unregister());
        customer_.reset();
        listenIn_.reset();
    }
};

QTEST_MAIN(DialPanelDigitsSipTest)
#include "test_dial_panel_digits_sip.moc"
