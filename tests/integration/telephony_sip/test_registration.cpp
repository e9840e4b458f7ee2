/*
 * Takes one process-wide SIP user agent through sign-in, a change of account, a server outage, an
 * unregistration and a forced stop. The dev server, Kamailio and the hooks are set up once in
 * initTestCase, and Qt Test then runs the slots in the order they are declared. They share the
 * singletons, so each slot after the first sign-in starts from the registration the one before it
 * left, and reordering them breaks their preconditions. Results are read from several sides: the
 * service and its user agent, the published state and, in some slots, the wake lock.
 */
#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/logic/sign_in_context.h"
#include "core/app/startup_hooks.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/telephony_hooks.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/user_agent.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using kivora::sip::testing::KamailioServer;
using server_test::await;

namespace {

// Answers for the user interface during sign-in. Error dialogs are collected in errors, so a test
// can assert that there were none and print their text if there were.
class RegistrationSignInContext : public SignInContext {
public:
    bool isOnScreen() const override { return true; }
    void showErrorDialog(const QString &title, const QString &message) override {
        errors << title + QStringLiteral(": ") + message;
    }
    // Finishes without suspending, so a sign-in that awaits it goes straight on.
    QCoro::Task<bool> welcome(QString) override { co_return true; }
    void replaceRoute(const QString &) override {}

    QStringList errors;
};

// The tenants' fixtures with their SIP socket on this test's Kamailio.
QString fixturesFor(const QTemporaryDir &dir, const QUrl &socketUrl) {
    const QDir source(QStringLiteral(KIVORA_DEVSERVER_FIXTURES));
    // The rewritten copies go into the temporary directory under their own names; the source
    // fixtures stay untouched.
    for (const QString &name : source.entryList({QStringLiteral("*.json")})) {
        QFile in(source.filePath(name));
        in.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(in.readAll());
        // Both replacements match literal text. A fixture with another host, port or path would
        // keep its address, and its tenant would not be pointed at this Kamailio.
        text.replace(QStringLiteral("wss://127.0.0.1:8089/ws"), socketUrl.toString());
        text.replace(QStringLiteral("ws://127.0.0.1:8088/ws"), socketUrl.toString());
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        // Both files close when they go out of scope at the end of each pass, so the copies are
        // flushed before the path is returned.
        out.write(text.toUtf8());
    }
    return dir.path();
}

// Collapses runs of equal statuses, since a state can be published again with its connection
// status unchanged: connecting, connecting, connected gives connecting, connected. A status that
// returns later is kept, so connected, connecting, connected stays three entries.
QList<SipConnectionStatus> statuses(const QSignalSpy &spy) {
    QList<SipConnectionStatus> seen;
    for (const auto &arguments : spy) {
        const auto status = arguments.first().value<SipState>().connectionStatus;
        if (seen.isEmpty() || seen.last() != status)
            seen << status;
    }
    return seen;
}

} // namespace

// Sign-in against the local contact-centre server registers the agent's extension on a real
// Kamailio over a verified secure WebSocket; the published state follows the server going away and
// coming back, and start-up's registration tick registers again after an unregistration.
class RegistrationTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the HTTP client and the dev server go before the
    // temporary directories, and Kamailio goes last.
    KamailioServer kamailio_;
    QTemporaryDir fixtures_;
    QTemporaryDir preferences_;
    DevServer devServer_;
    HttpClient signInClient_;
    StartupHooks startupHooks_;
    telephony_test::FakeWakeLock *wakeLock_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        // The order matters: Kamailio's URL is written into the fixtures the dev server loads, and
        // the dev server's port then goes into the service domain.
        telephony_test::startTrustedKamailio(kamailio_);
        devServer_.loadFixtures(fixturesFor(fixtures_, kamailio_.wssUrl()));
        const quint16 port = devServer_.start();
        // A failure here ends initTestCase, and Qt Test then runs none of the slots that need the
        // server.
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        server_test::openFreshPreferences(preferences_);

        kivora::media::MediaEngineOptions media;
        media.systemAudio = false;
        MediaEngineProvider::configure(media);
        // Installed before the first sign-in, so that the slots can read the wake lock's changes
        // from the fake.
        wakeLock_ = telephony_test::installFakeWakeLock();
        installTelephonyHooks(startupHooks_, SessionHooks::instance());
    }

    void signInRegistersTheExtension() {
        // The spy has to exist before signIn, or the connecting status would be missed.
        QSignalSpy published(&sipStateManager(), &SipStateManager::stateChanged);
        LoginCubit cubit(signInClient_);
        RegistrationSignInContext context;
        cubit.updateServerMode(ServerMode::local);
        cubit.updateCompany(QStringLiteral("acme"));
        cubit.updateEmail(QStringLiteral("agent@acme.test"));
        cubit.updatePassword(QStringLiteral("Agent#1001"));
        // Sign-in waits for the registration starter, which watches until the agent is registered.
        await(cubit.signIn(&context), 30000);
        // Checked before the registration, so that a refused sign-in reports its own dialog text.
        QVERIFY2(context.errors.isEmpty(), qPrintable(context.errors.join(QLatin1Char('\n'))));

        QVERIFY2(SipServiceFactory::instance().isRegistered(), qPrintable(kamailio_.log().right(2000)));
        // The whole sequence is compared: a lost connection and a retry on the way would fail,
        // while repeats of one status would not.
        QCOMPARE(statuses(published),
                 (QList<SipConnectionStatus>{SipConnectionStatus::connecting, SipConnectionStatus::connected}));
        const auto &settings = SipServiceFactory::sipUaHelper().settings();
        QCOMPARE(settings.webSocketUrl, kamailio_.wssUrl());
        QCOMPARE(settings.uri, QStringLiteral("sip:1001@127.0.0.1"));
        QVERIFY(wakeLock_->enabled);
    }

    // The next sign-in without a sign-out between (one that never reached the workspace, say) takes the
    // line over: its account registers, the last one's goes first.
    void theNextSignInReplacesTheRegisteredLine_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("uri");
        // Each row starts from the line the previous one left: 1001 gives way to 1002 here, then
        // 1002 to 1003 in the next row.
        QTest::newRow("another extension of the tenant") << "acme"
                                                         << "supervisor@acme.test"
                                                         << "Super#1002"
                                                         << "sip:1002@127.0.0.1";
        QTest::newRow("another tenant") << "globex"
                                        << "agent@globex.test"
                                        << "Agent#1003"
                                        << "sip:1003@127.0.0.1";
    }
    void theNextSignInReplacesTheRegisteredLine() {
        QFETCH(QString, company);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, uri);
        QVERIFY(SipServiceFactory::instance().isRegistered());
        LoginCubit cubit(signInClient_);
        RegistrationSignInContext context;
        cubit.updateServerMode(ServerMode::local);
        cubit.updateCompany(company);
        cubit.updateEmail(email);
        cubit.updatePassword(password);
        await(cubit.signIn(&context), 30000);
        QVERIFY2(context.errors.isEmpty(), qPrintable(context.errors.join(QLatin1Char('\n'))));
        // Being registered proves nothing alone, as the previous line was registered too; the URI
        // shows whose line it is now.
        QCOMPARE(SipServiceFactory::sipUaHelper().settings().uri, uri);
        QVERIFY2(SipServiceFactory::instance().isRegistered(), qPrintable(kamailio_.log().right(2000)));
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connected);
    }

    void serverGoneAndBackWithoutUserAction() {
        QVERIFY(sipStateManager().isConnected());
        KamailioServer::Outage outage(kamailio_);
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().connectionStatus, SipConnectionStatus::connectionLost,
                                  5000);
        // Created only after the loss was seen, so a connecting status it records belongs to the
        // recovery.
        QSignalSpy published(&sipStateManager(), &SipStateManager::stateChanged);
        QVERIFY(outage.end());
        QTRY_COMPARE_WITH_TIMEOUT(sipStateManager().state().connectionStatus, SipConnectionStatus::connected, 20000);
        // Only contained, not compared as a sequence, because attempts may fail before one
        // succeeds.
        QVERIFY(statuses(published).contains(SipConnectionStatus::connecting));
        QVERIFY(SipServiceFactory::instance().isRegistered());
    }

    void registrationTickRegistersAgain() {
        await(SipServiceFactory::instance().unregister());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::disconnected);
        // The published status must already be disconnected when unregister returns, while the
        // user agent's own flag is given time to follow.
        QTRY_VERIFY(!SipServiceFactory::sipUaHelper().isRegistered());
        QVERIFY(!wakeLock_->enabled);

        QVERIFY(startupHooks_.checkSipRegistration);
        await(startupHooks_.checkSipRegistration(), 30000);
        QVERIFY(SipServiceFactory::instance().isRegistered());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connected);
        QVERIFY(wakeLock_->enabled);

        // Registered: the tick leaves the user agent alone.
        QSignalSpy published(&sipStateManager(), &SipStateManager::stateChanged);
        await(startupHooks_.checkSipRegistration());
        // Counts raw signals instead of using statuses(), so even publishing the same state again
        // would fail.
        QCOMPARE(published.count(), 0);
    }

    // Has to stay last: it stops the user agent that the other slots need registered.
    void forcedSignOutStopsTheUserAgent() {
        QVERIFY(SessionHooks::instance().stopSip);
        await(SessionHooks::instance().stopSip());
        QVERIFY(!SipServiceFactory::sipUaHelper().isStarted());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::disconnected);
        QVERIFY(!wakeLock_->enabled);
    }
};

QTEST_GUILESS_MAIN(RegistrationTest)
#include "test_registration.moc"
