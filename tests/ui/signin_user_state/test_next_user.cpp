#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "Features/auth_feature/presentation/windows/windows_saved_user_card.h"
#include "Features/auth_feature/presentation/windows/windows_saved_users_widget.h"
#include "Features/auth_feature/presentation/windows/windows_server_mode_toggle.h"
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"
#include "Features/auth_feature/presentation/windows/windows_text_field.h"
#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/layout/presentation/no_permission_screen.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/services/dialpad_service.h"
#include "core/services/session_hooks.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"
#include "core/shell/window_manager.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dialog_view.h"
#include "core/widgets/overlay_layer.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/screen_test.h"
#include <QAbstractButton>
#include <QLineEdit>

#include <QtTest>

using server_test::await;

namespace {

using screen_test::networkWaitMs;

const QString customerNumber = QStringLiteral("+971509990001"); // in no fixture

SharedPref &switchingPrefs() { return SharedPref::preferences(); }

// The message dialogs still open over the window (not on their way out).
QList<AppDialogView *> openMessageDialogs(const QWidget *window) {
    QList<AppDialogView *> open;
    for (AppDialogView *view : window->findChildren<AppDialogView *>()) {
        if (!view->isClosing())
            open << view;
    }
    return open;
}

bool historyHolds(const QString &number) {
    for (const CallHistoryItem &item : CallHistoryRepository::instance().items()) {
        if (item.phoneNumber == number)
            return true;
    }
    return false;
}

} // namespace

// Agents share desks: one signs out and the next signs in at the same window. Through the root view,
// the real sign-in and workspace screens and the one sign-out routine. The SIP registration after a
// sign-in is recorded instead of run: the tenants' registrars are not there, and the SIP line of the
// next user is the telephony tests' subject.
class SwitchingUsersTest : public QObject {
    Q_OBJECT

    DevServer server_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    QStringList sipRegistrations_;

    LoginPage *loginPage() const { return root_->findChild<LoginPage *>(); }

    // Types the account into the sign-in form, signs in and continues past the welcome.
    void signInThroughTheForm(const QString &company, const QString &email, const QString &password) {
        LoginPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = loginPage()), networkWaitMs);
        DesktopFormPanel *panel = page->windowsLogin()->formPanel();
        const std::pair<WindowsTextField *, QString> fields[] = {
            {panel->companyField(), company}, {panel->emailField(), email}, {panel->passwordField(), password}};
        for (const auto &[field, text] : fields) {
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(field->lineEdit(), text);
        }
        QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
        AppDialogView *welcome = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!(openMessageDialogs(window_.get()).isEmpty()), networkWaitMs);
        welcome = openMessageDialogs(window_.get()).first();
        QVERIFY2(welcome->accessibleDescription().startsWith(QLatin1String("Welcome Back")),
                 qPrintable(welcome->accessibleDescription()));
        QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->buttonRect().center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<LayoutScreen *>(), networkWaitMs);
    }

    // The confirmation dialog's "Sign Out", from whichever button opened it.
    void confirmSignOut() {
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmSignOut")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(loginPage(), networkWaitMs);
        QTRY_VERIFY(!SessionManager::instance().isRunning());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(settings_test::startServerAndShell(server_, windowManager_) != 0);
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(setupInjector());
        SessionHooks::instance().registerSip = [this](QString token, QString origin) -> QCoro::Task<void> {
            Q_UNUSED(token);
            sipRegistrations_ << origin;
            co_return;
        };
    }

    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        // The machine's choice of server, made once on the sign-in screen.
        await(switchingPrefs().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        server_.clearFaults();
        sipRegistrations_.clear();
        root_ = settings_test::showRootView(window_, windowManager_, {1440, 1000}, QStringLiteral("/login"));
    }

    void cleanup() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    // The manager's customer in the next agent's dialer, a hand-off, a call in the history, the
    // rights: every one the first agent leaves behind is gone when the next one signs in.
    void theNextAgentFindsNothingOfThePrevious() {
        signInThroughTheForm(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        DashboardLayoutScreen *dashboard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dashboard = root_->findChild<DashboardLayoutScreen *>()), networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(currentUserPermissions().value().contains(QStringLiteral("phone")), networkWaitMs);

        dashboard->sections()->emit(DashboardSection::settings);
        CompactSettingsView *settings = nullptr;
        QTRY_VERIFY((settings = root_->findChild<CompactSettingsView *>()));

        // What the first agent's session holds in memory: hand-offs wait for sections not on screen.
        DialPanelController &dialPanel = sl().get<DialPanelController>();
        DialpadService::instance().setNumber(customerNumber); // a number clicked in a CRM list
        QTRY_COMPARE(dialPanel.state().numberText, customerNumber);
        CallLogsViewHandoffs::instance().handOff(
            {customerNumber, QStringLiteral("outgoing"), QStringLiteral("2026-12-16 09:05"), std::nullopt});
        LeadsViewHandoffs::instance().pendingPrefillPhone.setValue(customerNumber);
        CallHistoryRepository::instance().addLocalCall(CallHistoryRepository::buildLocalItem(
            QStringLiteral("Outgoing"), 42, customerNumber, QStringLiteral("ANSWERED")));
        QVERIFY(historyHolds(customerNumber));
        await(switchingPrefs().setInt(QStringLiteral("currentStatus"), 1));

        // Profile › Sign Out; a message of the first session is still open when it is confirmed.
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
        runDetached(AppDialog::showError(dashboard, QStringLiteral("Lead saved for ") + customerNumber,
                                         QStringLiteral("Saved")));
        QTRY_COMPARE(openMessageDialogs(window_.get()).size(), 1);
        confirmSignOut();

        // Nothing of the first agent is left, before anyone signs in.
        QCOMPARE(root_->navigator()->depth(), 1);
        QTRY_VERIFY(openMessageDialogs(window_.get()).isEmpty());
        QVERIFY(currentUserPermissions().value().isEmpty());
        QCOMPARE(dialPanel.state().numberText, QString());
        QVERIFY(!dialPanel.state().callNum);
        QVERIFY(!dialPanel.state().callerDisplayName);
        QVERIFY(!CallLogsViewHandoffs::instance().pendingCallLog.value());
        QVERIFY(!LeadsViewHandoffs::instance().pendingPrefillPhone.value());
        QVERIFY(!historyHolds(customerNumber));
        QVERIFY(!switchingPrefs().containPreference(QStringLiteral("currentStatus")));
        // The server stays the machine's choice, on the screen and in the store.
        QCOMPARE(switchingPrefs().getString(QStringLiteral("serverMode")), QStringLiteral("local"));
        DesktopFormPanel *panel = loginPage()->windowsLogin()->formPanel();
        QVERIFY(panel->serverModeToggle()->localOption()->isSelected());
        QVERIFY(!panel->serverModeToggle()->cloudOption()->isSelected());

        // The phone-only agent signs in on the same server and sees only their own.
        signInThroughTheForm(QStringLiteral("acme"), QStringLiteral("phone@acme.test"), QStringLiteral("Phone#1004"));
        QTRY_COMPARE_WITH_TIMEOUT(currentUserPermissions().value(), QStringList{QStringLiteral("phone")},
                                  networkWaitMs);
        DialNumberField *field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = root_->findChild<DialNumberField *>()), networkWaitMs);
        QCOMPARE(field->text(), QString());
        QCOMPARE(dialPanel.state().numberText, QString());
        QVERIFY(!historyHolds(customerNumber));
        QCOMPARE(sipRegistrations_.size(), 2);
        for (const QString &origin : std::as_const(sipRegistrations_))
            QVERIFY2(origin.startsWith(QLatin1String("http://acme.")), qPrintable(origin));
    }

    void pickingTheSavedAccountAfterASignOutKeepsTheServer() {
        signInThroughTheForm(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        DashboardLayoutScreen *dashboard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dashboard = root_->findChild<DashboardLayoutScreen *>()), networkWaitMs);
        dashboard->sections()->emit(DashboardSection::settings);
        CompactSettingsView *settings = nullptr;
        QTRY_VERIFY((settings = root_->findChild<CompactSettingsView *>()));
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
        confirmSignOut();

        DesktopFormPanel *panel = loginPage()->windowsLogin()->formPanel();
        QTRY_COMPARE(panel->savedUsersStrip()->cards().size(), 1);
        QWidget *card = panel->savedUsersStrip()->cards().first();
        QTRY_VERIFY(card->isVisible() && !card->visibleRegion().isEmpty());
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().center());
        QTRY_COMPARE(loginPage()->cubit().state().email, QStringLiteral("agent@acme.test"));
        QCOMPARE(loginPage()->cubit().state().serverMode, ServerMode::local);
        QVERIFY(panel->serverModeToggle()->localOption()->isSelected());
        QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!openMessageDialogs(window_.get()).isEmpty(), networkWaitMs);
        AppDialogView *welcome = openMessageDialogs(window_.get()).first();
        QVERIFY2(welcome->accessibleDescription().startsWith(QLatin1String("Welcome Back")),
                 qPrintable(welcome->accessibleDescription()));
        QCOMPARE(switchingPrefs().getString(QStringLiteral("myDomain")), QStringLiteral("acme"));
    }

    // An account without rights is not a trap: the restricted screen signs out like the settings do,
    // and an agent then signs in at the same window.
    void anAccountWithoutRightsSignsOutForTheNextAgent() {
        signInThroughTheForm(QStringLiteral("acme"), QStringLiteral("norights@acme.test"),
                             QStringLiteral("Norights#1006"));
        NoPermissionScreen *restricted = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((restricted = root_->findChild<NoPermissionScreen *>()), networkWaitMs);
        QAbstractButton *signOut = restricted->findChild<QAbstractButton *>(QStringLiteral("restrictedSignOut"));
        QVERIFY(signOut);
        QTRY_VERIFY(signOut->isVisible());
        QCOMPARE(signOut->text(), QStringLiteral("Sign Out"));

        // The settings' own confirmation: staying keeps the account on the screen.
        QTest::mouseClick(signOut, Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("staySignedIn")), Qt::LeftButton);
        QTRY_VERIFY(!root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog")));
        QVERIFY(root_->findChild<NoPermissionScreen *>());
        QVERIFY(switchingPrefs().containPreference(QStringLiteral("accessToken")));

        QTest::mouseClick(signOut, Qt::LeftButton);
        confirmSignOut();
        QVERIFY(!switchingPrefs().containPreference(QStringLiteral("accessToken")));
        QVERIFY(!switchingPrefs().getBool(QStringLiteral("isAuthenticated")));
        // The next agent starts on the workspace's spinner, not on this one's restricted screen.
        QVERIFY(currentAppMode() == AppMode::phoneAndDashboard);

        signInThroughTheForm(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<DashboardLayoutScreen *>(), networkWaitMs);
        QVERIFY(!root_->findChild<NoPermissionScreen *>());
    }
};

QTEST_MAIN(SwitchingUsersTest)
#include "test_next_user.moc"
