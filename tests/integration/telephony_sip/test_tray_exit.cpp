#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/shell/tray_facility.h"
#include "core/shell/windows_tray_service.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QtTest>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::KamailioServer;
using server_test::await;
namespace sip = kivora::sip;

namespace {

// The desktop's tray icon stands in here: the test runs on the offscreen platform, which has no
// tray. It keeps the menu it is given and clicks an item by its key.
class MenuOnlyTray : public TrayFacility {
public:
    QCoro::Task<void> setToolTip(QString text) override {
        toolTip_ = text;
        co_return;
    }
    QCoro::Task<QList<TrayMenuItem>> setContextMenu(QList<TrayMenuItem> items) override {
        for (qsizetype i = 0; i < items.size(); ++i)
            items[i].id = int(i) + 1;
        menu_ = items;
        co_return items;
    }
    QCoro::Task<void> setIcon(QString) override { co_return; }
    QCoro::Task<void> popUpContextMenu() override { co_return; }
    QCoro::Task<void> destroy() override { co_return; }
    QString toolTip() const override { return toolTip_; }
    QList<TrayMenuItem> contextMenu() const override { return menu_; }

    void click(const QString &key) {
        for (const TrayMenuItem &item : std::as_const(menu_))
            if (item.key == key)
                Q_EMIT menuItemClicked(item.id);
    }

private:
    QString toolTip_;
    QList<TrayMenuItem> menu_;
};

} // namespace

// The tray's Exit while the agent is in a call, agent 1001 on a private Kamailio through the call
// controller start-up registers, the far end 1002 played by the scripted peer.
class TrayExitTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    KamailioServer kamailio_;
    DialPanelController *controller_ = nullptr;
    std::unique_ptr<PeerPhone> peer_;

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
        QVERIFY(telephony_test::becomesRegistered([&] { return controller_->state().isRegistered; }, kamailio_));
        QTRY_VERIFY_WITH_TIMEOUT(peer_->isRegistered(), 10000);
    }

    // Exit ends the customer's call with a BYE and unregisters before the process goes; afterwards the
    // registrar no longer sends calls to this phone, although its connection is still open.
    void exitDuringACallHangsUpAndUnregistersFirst() {
        peer_->autoAnswer = true;
        controller_->setNumber(QStringLiteral("1002"));
        controller_->placeCall();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->state().callConfirmed, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(peer_->lastState(), sip::CallState::Confirmed, 5000);

        MenuOnlyTray facility;
        WindowsTrayService tray(facility);
        sip::UserAgent &agent = SipServiceFactory::sipUaHelper();
        QList<int> codes;
        bool callsLeftAtExit = true;
        bool registeredAtExit = true;
        tray.setExitHandler([&](int code) {
            codes << code;
            callsLeftAtExit = !agent.calls().isEmpty();
            registeredAtExit = agent.isRegistered();
        });
        await(tray.initialize());
        QVERIFY(tray.isInitialized());
        facility.click(WindowsTrayService::exitKey);
        QTRY_COMPARE_WITH_TIMEOUT(codes, QList<int>{0}, 10000);
        QVERIFY(!callsLeftAtExit);
        QVERIFY(!registeredAtExit);
        QTRY_COMPARE_WITH_TIMEOUT(peer_->lastState(), sip::CallState::Ended, 5000);

        QVERIFY(agent.isConnected());
        const sip::CallPtr probe = peer_->call(QStringLiteral("1001"));
        QVERIFY(probe);
        QTRY_VERIFY_WITH_TIMEOUT(probe->isEnded(), 10000);
        QCOMPARE(probe->state(), sip::CallState::Failed); // no contact for 1001 any more
    }
};

QTEST_GUILESS_MAIN(TrayExitTest)
#include "test_tray_exit.moc"
