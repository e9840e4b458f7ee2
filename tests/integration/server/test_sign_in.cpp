/*
 * Drives LoginCubit through sign-ins against an in-process DevServer and checks what they leave
 * behind: stored preferences, the Authorization header of the shared client, and calls to the
 * session hooks. initTestCase starts the server and installs hooks that mostly record; init() then
 * gives each test or data row a new preference folder, a new ApiService and zeroed records. The
 * preferences, the shared client, SessionManager and the hooks are process-wide, so whatever
 * init() does not reset carries over to the next test. Later tests sign in first and then provoke
 * 401 answers through sharedApi_ to see when the session is ended.
 */
#include "Features/auth_feature/data/saved_users_service.h"
#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/logic/sign_in_context.h"
#include "Features/auth_feature/presentation/widgets/sign_in_failure_message.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/session_hooks.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"
#include "core/utils/run_detached.h"
#include "dev_server.h"
#include "support/fake_clock.h"
#include "support/stdout_capture.h"
#include "support/test_files.h"
#include "unit/server/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using server_test::await;

namespace {

// The screen side of the sign-in: records what it is asked to show and presses Continue.
class RecordingSignInContext : public SignInContext {
public:
    // The cubit is told that the screen is still there, so sign-ins here run to their end.
    bool isOnScreen() const override { return true; }
    void showErrorDialog(const QString &title, const QString &message) override {
        errors << title + QStringLiteral(": ") + message;
    }
    // Takes the name by value, which copies it into the coroutine, and answers at once, so the
    // sign-in does not wait for a user.
    QCoro::Task<bool> welcome(QString firstName) override {
        successes << firstName;
        co_return true;
    }
    void replaceRoute(const QString &route) override { routes << route; }

    QStringList errors;
    QStringList successes;
    QStringList routes;
};

QString pref(const char *key) {
    return SharedPref::preferences().getString(QString::fromLatin1(key)).value_or(QStringLiteral("<none>"));
}

} // namespace

// Sign-in, the stored session and the forced sign-out against the local contact-centre server and a real
// credential store. The screens are a later part: a recording context stands in for them.
class SignInTest : public QObject {
    Q_OBJECT

private:
    DevServer server_;
    // Held by pointer so that init() can replace it; dropping the old one deletes the previous
    // test's folder.
    std::unique_ptr<QTemporaryDir> dir_;
    QString settingsFile_;
    HttpClient signInClient_;
    std::unique_ptr<ApiService> sharedApi_; // plays the registry's shared ApiService
    QStringList sipRegistrations_;
    int apiResets_ = 0;
    int sipStops_ = 0;
    QStringList resetRoutes_;

    // Fills in the form and runs the sign-in to its end, so context need not outlive this call.
    // The flush makes the result readable in the settings file as well as in memory.
    void signIn(LoginCubit &cubit, RecordingSignInContext &context, const QString &company, const QString &email,
                const QString &password) {
        cubit.updateServerMode(ServerMode::local);
        cubit.updateCompany(company);
        cubit.updateEmail(email);
        cubit.updatePassword(password);
        await(cubit.signIn(&context));
        await(SharedPref::preferences().flush());
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        // The hooks capture this and stay installed in the singleton for the whole run, so one
        // installation serves all tests.
        SessionHooks &hooks = SessionHooks::instance();
        hooks.registerSip = [this](QString token, QString origin) -> QCoro::Task<void> {
            sipRegistrations_ << origin;
            Q_UNUSED(token);
            co_return;
        };
        hooks.stopSip = [this]() -> QCoro::Task<void> {
            ++sipStops_;
            co_return;
        };
        // sharedApi_ is built before anyone has signed in, so its base URL has to be refreshed
        // once the tenant is known. init() must have created it before this hook can fire.
        hooks.resetApiService = [this] {
            ++apiResets_;
            sharedApi_->refreshBaseUrl();
        };
        hooks.replaceAllRoutes = [this](const QString &route) {
            resetRoutes_ << route;
            return true;
        };
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // Points the store at the new folder; until here it still refers to the previous one,
        // which the line above has deleted.
        settingsFile_ = server_test::openFreshPreferences(*dir_);
        sharedApi_ = std::make_unique<ApiService>(HttpClientFactory::getClient());
        // The client is shared by the whole process and would otherwise still send the previous
        // test's token.
        HttpClientFactory::clearAuthorizationHeader();
        sipRegistrations_.clear();
        resetRoutes_.clear();
        apiResets_ = sipStops_ = 0;
        server_.clearFaults();
    }

    // The first three columns are typed into the form and the others are expectations. QTEST looks
    // those up by column name, so a renamed column must be renamed in goodSignInStoresTheSession
    // too.
    void goodSignInStoresTheSession_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("pbx");
        QTest::addColumn<bool>("autoAnswerLock");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("phone screen, typed in capitals") << "ACME"
                                                         << "Agent@Acme.TEST"
                                                         << "Agent#1001"
                                                         << "1001"
                                                         << "tls"
                                                         << "127.0.0.1" << false << QStringList{"/home"};
        QTest::newRow("home screen") << "acme"
                                     << "supervisor@acme.test"
                                     << "Super#1002"
                                     << "1002"
                                     << "tls"
                                     << "127.0.0.1" << false << QStringList{"/home"};
        // A screen name the workspace does not know still enters it.
        QTest::newRow("dashboard screen enters too, udp, lock") << "globex"
                                                                << "agent@globex.test"
                                                                << "Agent#1003"
                                                                << "1003"
                                                                << "udp"
                                                                << "globex" << true << QStringList{"/home"};
    }

    void goodSignInStoresTheSession() {
        QFETCH(QString, company);
        QFETCH(QString, email);
        QFETCH(QString, password);
        LoginCubit cubit(signInClient_);
        RecordingSignInContext context;
        // Captures what the sign-in prints and nothing after it, because finish() is called before
        // the checks begin.
        StdoutCapture output;
        signIn(cubit, context, company, email, password);
        const QString printed = output.finish();

        QVERIFY(!cubit.state().failure);
        QCOMPARE(context.successes.size(), 1);
        QVERIFY(!context.successes.first().isEmpty()); // the agent's first name; the screen words the greeting
        QTEST(context.routes, "routes");
        QVERIFY(!cubit.state().isLoading);

        SharedPref &prefs = SharedPref::preferences();
        const QString token = pref("accessToken");
        QVERIFY(token.startsWith(QStringLiteral("dev-")));
        QCOMPARE(pref("myDomain"), company.toLower());
        QVERIFY(prefs.getBool(QStringLiteral("isAuthenticated")));
        QTEST(pref("sipExtension"), "extension");
        QTEST(pref("sipTransport"), "transport");
        QTEST(pref("pbxUrl"), "pbx");
        QTEST(prefs.getBool(QStringLiteral("facility_auto_answer_forced")), "autoAnswerLock");
        // Signing in stores the list of statuses but selects none of them.
        QCOMPARE(prefs.getInt(QStringLiteral("currentStatus")), std::nullopt);
        QVERIFY(pref("statuses").startsWith(QStringLiteral("[{\"name\":")));
        QVERIFY(!prefs.containPreference(QStringLiteral("loginPassword"))); // remember-me is off
        QCOMPARE(SavedUsersService::instance().getSavedUsers().first().uniqueId(),
                 company.toLower() + "|" + email.toLower());

        // The header is set, the shared ApiService follows the tenant and SIP registration was started.
        QCOMPARE(HttpClientFactory::getClient().defaultHeader("Authorization"), QByteArray("Bearer ") + token.toUtf8());
        QCOMPARE(apiResets_, 1);
        QCOMPARE(sharedApi_->baseUrl(),
                 QStringLiteral("http://%1.%2/api").arg(company.toLower(), ServerConfig::serviceDomain()));
        // The SIP registration gets the tenant's origin without the /api that the base URL
        // carries.
        QCOMPARE(sipRegistrations_,
                 QStringList{QStringLiteral("http://%1.%2").arg(company.toLower(), ServerConfig::serviceDomain())});
        // A real request shows that the server accepts the stored token and that the refreshed
        // address is right.
        QCOMPARE(await(sharedApi_->getPermissions()).statusCode, 200);

        // Secrets: only in the credential store, never printed.
        await(SharedPref::preferences().flush()); // the file is written behind
        const QByteArray plain = test_support::fileBytes(settingsFile_);
        QVERIFY(plain.contains(company.toLower().toUtf8()));
        for (const QString &secret : {token, password, pref("sipPassword")}) {
            QVERIFY2(!plain.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!printed.contains(secret), qPrintable(printed));
        }
        // Shows that the capture worked; with nothing captured, the searches for printed secrets
        // would prove nothing.
        QVERIFY(printed.contains("Making POST request to: http://"));
    }

    void wrongPasswordShowsTheServersMessage() {
        LoginCubit cubit(signInClient_);
        RecordingSignInContext context;
        signIn(cubit, context, QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("wrong"));
        // The holder leaves the kind and the server's words; the screens show them.
        QVERIFY(cubit.state().failure);
        QCOMPARE(int(cubit.state().failure->kind), int(SignInFailureKind::refused));
        QCOMPARE(cubit.state().failure->serverMessage, QStringLiteral("invalid email or password"));
        // A refusal is reported through the cubit's state, not through a dialog on the context.
        QVERIFY(context.errors.isEmpty());
        QVERIFY(context.successes.isEmpty());
        QVERIFY(!SharedPref::preferences().containPreference(QStringLiteral("accessToken")));
        QVERIFY(!cubit.state().isLoading);
    }

    // A refusal whose "error" is JSON null gives no text of its own: the next candidate speaks, never "null".
    void nullErrorIsNoServerMessage() {
        // Takes the place of the real answer to the login. The credentials typed below are good,
        // so the refusal can come from this fault alone.
        server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), 401,
                          R"({"status":false,"error":null,"message":"Account_locked"})"});
        LoginCubit cubit(LoginCubit::makeClient());
        RecordingSignInContext context;
        signIn(cubit, context, QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        QVERIFY(cubit.state().failure);
        QCOMPARE(int(cubit.state().failure->kind), int(SignInFailureKind::refused));
        // The underscore of "Account_locked" is turned into a space for display.
        QCOMPARE(cubit.state().failure->serverMessage, QStringLiteral("Account locked"));
        QCOMPARE(signInFailureMessage(*cubit.state().failure).text, QStringLiteral("Account locked"));
    }

    // A server that takes the request and never answers: the client's 30 s end the sign-in, and the
    // form is usable again.
    void serverThatNeverAnswersTimesOut() {
        DevFault silent{QStringLiteral("acme"), QStringLiteral("/api/login"), 200, {}};
        // An hour of real time, so no answer can arrive while the test runs.
        silent.delay = std::chrono::hours(1);
        server_.addFault(silent);
        // The client's time limit follows this clock, so 30 seconds pass without the test waiting
        // for them.
        FakeClock clock;
        // makeClient() supplies the client whose time limit is under test; signInClient_ is merely
        // default-constructed.
        LoginCubit cubit(LoginCubit::makeClient());
        cubit.updateServerMode(ServerMode::local);
        cubit.updateCompany(QStringLiteral("acme"));
        cubit.updateEmail(QStringLiteral("agent@acme.test"));
        cubit.updatePassword(QStringLiteral("Agent#1001"));
        RecordingSignInContext context;
        const quint64 before = server_.requestsSeen();
        // Started without waiting: the signIn helper would block until the end, leaving no chance
        // to advance the clock.
        runDetached(cubit.signIn(&context));
        // The clock may move only once the request is under way, so that the time advanced counts
        // against the wait for the answer.
        QTRY_VERIFY(server_.requestsSeen() > before);
        QVERIFY(cubit.state().isLoading);
        clock.advance(std::chrono::seconds(29));
        // Lets the event loop run, so that a timeout firing too early, at 29 seconds, would show
        // in the next check.
        QTest::qWait(20);
        QVERIFY(cubit.state().isLoading);
        clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY(!cubit.state().isLoading);
        QVERIFY(cubit.state().failure);
        QCOMPARE(int(cubit.state().failure->kind), int(SignInFailureKind::timedOut));
        QCOMPARE(signInFailureMessage(*cubit.state().failure).text,
                 QStringLiteral("The server did not answer in time. Please check your connection and try again."));
        server_.clearFaults();
    }

    void companyThatIsNoHostLabelSendsNothing() {
        LoginCubit cubit(signInClient_);
        RecordingSignInContext context;
        const quint64 before = server_.requestsSeen();
        signIn(cubit, context, QStringLiteral("evil.example.com/x"), QStringLiteral("agent@acme.test"),
               QStringLiteral("Agent#1001"));
        QCOMPARE(server_.requestsSeen(), before);
        QVERIFY(cubit.state().failure);
        QCOMPARE(int(cubit.state().failure->kind), int(SignInFailureKind::invalidCompanyName));
    }

    void answerWithoutSipAccountStoresNothing() {
        // Status 200 and a token, but no SIP account. The sign-in stores all of the session or
        // none of it, so even the valid-looking token must not be kept.
        server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), 200,
                          R"({"status":true,"data":{"access_token":"tok-half","user":{"first_name":"A"}}})"});
        LoginCubit cubit(signInClient_);
        RecordingSignInContext context;
        signIn(cubit, context, QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        QVERIFY(cubit.state().failure);
        QCOMPARE(int(cubit.state().failure->kind), int(SignInFailureKind::invalidResponse));
        QVERIFY(!SharedPref::preferences().containPreference(QStringLiteral("accessToken")));
        QVERIFY(!SharedPref::preferences().containPreference(QStringLiteral("isAuthenticated")));
    }

    void burstOf401SignsOutOnceAndKeepsAccountsThemeAndLanguage() {
        LoginCubit cubit(signInClient_);
        RecordingSignInContext context;
        signIn(cubit, context, QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        SharedPref &prefs = SharedPref::preferences();
        await(prefs.setString(QStringLiteral("mode"), QStringLiteral("dark")));
        await(prefs.setString(QStringLiteral("LOCALE"), QStringLiteral("ar")));
        // Taken before the sign-out, to be compared unchanged after it.
        const QString savedUsers = pref("savedUsers");

        server_.revokeTokens(QStringLiteral("acme"));
        // Has to exist before the requests start, or it could miss the signal.
        QSignalSpy finished(&SessionManager::instance(), &SessionManager::forcedLogoutFinished);
        int failures = 0;
        for (int i = 0; i < 5; ++i) {
            // The lambda object is gone at the end of this statement while its coroutine is still
            // suspended, so it captures nothing and takes what it needs as parameters. These are
            // references, and both targets outlive the requests. Nothing is awaited, so the five
            // requests overlap.
            [](ApiService &api, int &failed) -> QCoro::Task<void> {
                try {
                    co_await api.getPermissions();
                } catch (const HttpException &error) {
                    // Each caller must still get its own 401 with an error attached, even though
                    // the five together cause one sign-out.
                    if (error.response() && error.response()->statusCode == 401 && error.error())
                        ++failed;
                }
            }(*sharedApi_, failures);
        }
        QTRY_COMPARE(failures, 5);
        QTRY_COMPARE(finished.count(), 1);
        // Gives a second sign-out time to show up; the count could still be 1 just because the
        // next one had not finished.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(sipStops_, 1);
        QCOMPARE(resetRoutes_, QStringList{QStringLiteral("/")});

        await(prefs.flush());
        QCOMPARE(pref("savedUsers"), savedUsers);
        QCOMPARE(pref("mode"), QStringLiteral("dark"));
        QCOMPARE(pref("LOCALE"), QStringLiteral("ar"));
        QCOMPARE(pref("serverMode"), QStringLiteral("local")); // the machine's choice, not the session's
        QCOMPARE(prefs.getInt(QStringLiteral("currentStatus")), std::nullopt);
        for (const char *gone :
             {"accessToken", "isAuthenticated", "myDomain", "sipPassword", "sipExtension", "statuses"})
            QVERIFY2(!prefs.containPreference(QString::fromLatin1(gone)), gone);
        QCOMPARE(HttpClientFactory::getClient().defaultHeader("Authorization"), std::nullopt);
    }

    void late401FromAnEarlierSessionDoesNotSignOut() {
        LoginCubit cubit(signInClient_);
        RecordingSignInContext context;
        signIn(cubit, context, QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        const QString token = pref("accessToken");
        // The request now carries a token other than the stored one, as if it had been sent before
        // the present sign-in.
        HttpClientFactory::setAuthorizationHeader(QStringLiteral("dev-earlier-session"));
        QVERIFY_THROWS_EXCEPTION(HttpException, await(sharedApi_->getPermissions()));
        // The sign-out would run apart from the failed request, so a wrong one needs a moment to
        // become visible.
        QTest::qWait(20);
        QCOMPARE(sipStops_, 0);
        QCOMPARE(pref("accessToken"), token);
    }
};

// Creates a GUI application object, unlike QTEST_GUILESS_MAIN, so running this test needs a usable
// Qt platform plugin.
QTEST_MAIN(SignInTest)
#include "test_sign_in.moc"
