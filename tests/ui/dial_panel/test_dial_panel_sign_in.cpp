#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/logic/sign_in_context.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"
#include "Features/dial_features/dial_panel/presentation/dial_view.h"
#include "Features/dial_features/dial_panel/presentation/number_display.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "unit/server/test_support.h"

#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace {

// A sign-in screen that is always there and continues at once.
class ContinuingSignIn : public SignInContext {
public:
    // Reports itself on screen for the whole sign-in, so the cubit never finds its screen gone.
    bool isOnScreen() const override { return true; }
    // Errors are collected instead of shown, and the test prints them when a sign-in fails.
    void showErrorDialog(const QString &title, const QString &message) override {
        errors << title + QStringLiteral(": ") + message;
    }
    // Answers without waiting for anybody; a dialog here would hold the awaited sign-in until its
    // time runs out.
    QCoro::Task<bool> welcome(QString) override { co_return true; }
    void replaceRoute(const QString &) override {}
    QStringList errors;
};

} // namespace

// The dialer of the first panel after a sign-in follows the signed-in tenant's caller-number rule,
// before any call: the process's call controller (made at start-up, before anyone signed in) and a
// sign-in against the local contact-centre server.
class DialPanelSignInTest : public QObject {
    Q_OBJECT

    DevServer server_;
    QTemporaryDir preferences_;
    HttpClient signInClient_;

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        // The fixtures are loaded before the server starts, and the service domain is set from the
        // port it was given.
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        server_test::openFreshPreferences(preferences_);
        SessionHooks::instance() = SessionHooks(); // no telephony: the rule alone is under test
        sl().reset();
        await(setupInjector());
        startCallController(); // as start-up makes it, with no tenant signed in yet
    }

    void theFirstDialerFollowsTheTenantsRule_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("masked");
        // The rows depend on their order: shown, hidden, shown again. The third proves that a rule
        // of hiding does not stick to the shared controller once another company signs in.
        QTest::newRow("acme shows numbers") << "acme"
                                            << "agent@acme.test"
                                            << "Agent#1001" << false;
        QTest::newRow("globex hides them") << "globex"
                                           << "agent@globex.test"
                                           << "Agent#1003" << true;
        QTest::newRow("acme again") << "acme"
                                    << "agent@acme.test"
                                    << "Agent#1001" << false;
    }

    void theFirstDialerFollowsTheTenantsRule() {
        QFETCH(QString, company);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, masked);
        {
            // The cubit and its context live only for the sign-in, so the panel below cannot
            // depend on either of them.
            LoginCubit cubit(signInClient_);
            ContinuingSignIn context;
            cubit.updateServerMode(ServerMode::local);
            cubit.updateCompany(company);
            cubit.updateEmail(email);
            cubit.updatePassword(password);
            // Allowed up to 15000 ms, as it talks to the server.
            await(cubit.signIn(&context), 15000);
            QVERIFY2(context.errors.isEmpty(), qPrintable(context.errors.join(QLatin1Char('\n'))));
        }
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        auto *panel = new DesktopDialPanel(false, &window);
        window.layout()->addWidget(panel);
        window.resize(340, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The panel must have found the process's controller; with one of its own the test would
        // say nothing about the one made before the sign-in.
        QCOMPARE(&panel->controller(), &startCallController());
        auto *dial = qobject_cast<DialView *>(panel->currentView());
        QVERIFY(dial);
        panel->controller().setNumber(QStringLiteral("+971501234567"));
        // The rule is checked twice: in the controller's state and in the field that draws the
        // number.
        QCOMPARE(panel->controller().state().showCid, !masked);
        QCOMPARE(dial->numberDisplay()->field()->isMasked(), masked);
        // The controller outlives this row, so the number is cleared for the next one.
        panel->controller().setNumber(QString());
    }
};

QTEST_MAIN(DialPanelSignInTest)
#include "test_dial_panel_sign_in.moc"
