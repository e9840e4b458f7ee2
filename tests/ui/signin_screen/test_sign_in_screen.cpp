/*
 * Drives the desktop sign-in screen with mouse and key events against a DevServer, and checks what
 * is shown, what LoginCubit holds and what preferences and saved accounts store. The server starts
 * once for the class; before each test init() opens fresh preferences and clears the server's
 * faults. A typical test builds a Screen, fills the form panel, presses sign-in and waits for the
 * message dialog, with a fault standing in for the login answer or delaying it. Crossing a width
 * threshold replaces the panel, so a panel pointer taken before such a resize is dead after it.
 */
#include "Features/auth_feature/data/saved_users_service.h"
#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/widgets/credential_store_notice.h"
#include "Features/auth_feature/presentation/widgets/overlay_panel.h"
#include "Features/auth_feature/presentation/windows/background_animation.h"
#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/auth_feature/presentation/windows/password_toggle_button.h"
#include "Features/auth_feature/presentation/windows/windows_checkbox.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "Features/auth_feature/presentation/windows/windows_saved_user_card.h"
#include "Features/auth_feature/presentation/windows/windows_saved_users_widget.h"
#include "Features/auth_feature/presentation/windows/windows_server_mode_toggle.h"
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"
#include "Features/auth_feature/presentation/windows/windows_text_field.h"
#include "Features/layout/presentation/layout_screen.h"
#include "core/app/app_environment.h"
#include "core/locale/app_localizations_setup.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/routing/navigation_service.h"
#include "core/services/shared_pref.h"
#include "core/services/unsaved_writes.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/app_dialog_view.h"
#include "dev_server.h"
#include "ui/signin_saved_accounts.h"
#include "unit/server/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using server_test::await;

namespace {

// The application's window with its navigator, showing "/login".
struct Screen {
    QWidget window;
    // Made as a child of the window, which therefore deletes it; the window has to be declared
    // first, since members are built in the order they are declared.
    Navigator *navigator = new Navigator(&window);

    // The locale scope and the navigator's attachment come before the first route, so the login
    // page is built with both in place. The size is set before show(), so the first visible
    // arrangement is already the one for the width under test.
    explicit Screen(QSize size, const QString &language = QStringLiteral("en")) {
        // The translations the root view would provide.
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(navigator);
        NavigationService::instance().attach(navigator);
        navigator->pushReplacement(AppRouter::generateRoute(RouteSettings{QStringLiteral("/login"), std::nullopt}));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Handles what showing the window has posted, so the layout is settled before a test
        // clicks at widget coordinates.
        QApplication::processEvents();
    }

    // Looked up again on each call, because replacing the route changes the top page and a resize
    // can change the form panel. Once another kind of page is on top the cast gives null, so
    // login(), panel() and cubit() may be called only while a login page is showing.
    LoginPage *page() const { return qobject_cast<LoginPage *>(navigator->topPage()); }
    WindowsLogin *login() const { return page()->windowsLogin(); }
    DesktopFormPanel *panel() const { return login()->formPanel(); }
    LoginCubit &cubit() const { return page()->cubit(); }

    void click(QWidget *widget, QPoint at = {}) {
        // A null point stands for the centre. QPoint(0, 0) is null too, so the very corner of a
        // widget can't be asked for.
        const QPoint point = at.isNull() ? widget->rect().center() : at;
        QTest::mousePress(widget, Qt::LeftButton, {}, point);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
    }
    void type(WindowsTextField *field, const QString &text) {
        // The keys go in at the cursor and nothing is selected first, so text is added to what the
        // field holds: "x" typed after "acme" gives "acmex". Replacing the text takes a
        // selectAll() before typing.
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
    void resizeTo(int width) {
        // The height stays as it was, so a test changes the width alone. Events are handled before
        // returning, so that callers can check the new arrangement at once; they must ask panel()
        // again.
        window.resize(width, window.height());
        QApplication::processEvents();
    }
};

// Polls while events keep running, until a panel is open over the widget's window or the time is
// up. With several open the last one is taken. The result is null after a timeout, so callers
// check it before use.
OverlayPanel *waitForDialog(const QWidget *anyWidget, int timeoutMs = 8000) {
    OverlayPanel *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const QList<OverlayPanel *> panels = OverlayPanel::openPanels(anyWidget);
            found = panels.isEmpty() ? nullptr : panels.last();
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// The application's message dialog open over the window of anyWidget.
AppDialogView *waitForMessageDialog(const QWidget *anyWidget, int timeoutMs = 8000) {
    AppDialogView *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The dialog is looked for among the window's direct children, whether it is visible
            // or not, which lets it be found while the window is hidden. A dialog on its way out
            // is passed over, so a second attempt doesn't pick up the dialog of the first; of
            // several open ones the last child wins.
            const auto open = anyWidget->window()->findChildren<AppDialogView *>(Qt::FindDirectChildrenOnly);
            found = nullptr;
            for (AppDialogView *view : open)
                if (!view->isClosing())
                    found = view;
            return found != nullptr;
        },
        timeoutMs);
    // Null when no dialog came in time. Pressing the dialog's button makes it go away, so tests
    // that wait for that keep the result in a QPointer.
    return found;
}

// Title and message, as the dialog offers them to assistive technology.
QString dialogText(const AppDialogView *dialog) { return dialog->accessibleDescription(); }

void pressDialogButton(AppDialogView *dialog) {
    // The click goes to the dialog itself, at the middle of the rectangle it reports for its
    // button, rounded to whole pixels because mouse events of QTest take a QPoint.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->buttonRect().center().toPoint());
}

// The regions a widget is asked to paint, from the moment it is made.
struct PaintRecorder : QObject {
    QList<QRegion> regions;
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    // Takes notes and returns false, so the widget still paints as usual; returning true would
    // swallow the event and leave the widget blank. Qt drops the filter by itself when the
    // recorder is destroyed.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

double areaOf(const QRegion &region) {
    // The rectangles of a QRegion don't overlap, so their areas can simply be added: 10 by 10 and
    // 20 by 5 give 200. The sum is kept in double, which also leaves room for very large regions.
    double area = 0;
    for (const QRect &rect : region)
        area += double(rect.width()) * rect.height();
    return area;
}

// A sign-in answer with a complete session.
const char acceptedAnswer[] =
    R"({"status":true,"data":{"access_token":"tok-late","sip":{"extension":"1001","sip_password":"s","register_url":"r","socket_url":"wss://x"},"user":{"first_name":"Amira"}}})";

// The same, opening the workspace after the welcome.
const char acceptedHomeAnswer[] =
    R"({"status":true,"data":{"access_token":"tok-home","sip":{"extension":"1001","sip_password":"s","register_url":"r","socket_url":"wss://x"},"user":{"first_name":"Amira"},"ui_constructor":{"screen_after_login":"phone"}}})";

// Two writes a sign-out left unsaved: one refused, one without an answer.
QList<UnsavedWrite> sampleUnsavedWrites() {
    return {{QStringLiteral("Ticket #102"), QStringLiteral("The resolution must be at least 50 characters.")},
            {QStringLiteral("Contact #7"), std::nullopt}};
}

QString labelText(const QWidget *root, const char *name) {
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    // A missing label gives a text that matches no expected one, so the comparison fails with a
    // readable value instead of the test crashing on a null pointer.
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// The desktop sign-in screen driven like an agent would, against the local contact-centre server.
class SignInScreenTest : public QObject {
    Q_OBJECT

private:
    DevServer server_;
    // Holds the folder of the running test's preferences. It is a member rather than a local of
    // init() because a QTemporaryDir deletes its folder when destroyed, and the test still reads
    // and writes there after init() has returned.
    std::unique_ptr<QTemporaryDir> dir_;

    // Counts the login requests among all those the server has recorded. Nothing here resets that
    // record between tests, so a test notes the count before it presses the button and compares
    // the difference, as in before + 1.
    qsizetype loginRequests() const {
        return std::count_if(
            server_.requests().begin(), server_.requests().end(),
            [](const DevServer::RecordedRequest &r) { return r.target.endsWith(QLatin1String("/login")); });
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        // The port is known only once the server runs, so the service domain is set after this and
        // before any screen can send a request.
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        // Stored before a screen exists, so each test starts in local mode, and a test that finds
        // "local" at the end knows where it began.
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        // The header and the server's faults outlive a single test. Without these two calls a
        // token from an earlier sign-in, or a fault that was added but not used up, could change
        // the outcome of the next test.
        HttpClientFactory::clearAuthorizationHeader();
        server_.clearFaults();
    }

    void emptyFieldsAreReportedAndNothingIsSent_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages"); // company, e-mail, password; "" = none
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << QStringList{"Company name is required", "Email is required",
                                                  "Password is required"};
        // The e-mail is checked for being empty, not for its form, so "not an address" gets no
        // message. Three blanks count as an empty password, and the single blank of the next row
        // as an empty company name.
        QTest::newRow("blank password") << "acme"
                                        << "not an address"
                                        << "   " << QStringList{"", "", "Password is required"};
        QTest::newRow("blank company") << " "
                                       << "agent@acme.test"
                                       << "x" << QStringList{"Company name is required", "", ""};
    }

    void emptyFieldsAreReportedAndNothingIsSent() {
        QFETCH(QString, company);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), company);
        screen.type(panel->emailField(), email);
        screen.type(panel->passwordField(), password);
        // Enter never signs in.
        QTest::keyClick(panel->passwordField()->lineEdit(), Qt::Key_Return);
        const qsizetype before = loginRequests();
        screen.click(panel->signInButton());
        // The same order as the messages column, so index i pairs a field with its text. The check
        // works both ways: a field with an expected message must show exactly that, and a field
        // without one must show no error.
        const QList<WindowsTextField *> fields{panel->companyField(), panel->emailField(), panel->passwordField()};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(fields[i]->hasError(), !messages[i].isEmpty());
            if (!messages[i].isEmpty())
                QCOMPARE(labelText(fields[i], "errorText"), messages[i]);
        }
        // Gives a request that was started by mistake time to reach the server; comparing the
        // counts straight after the click could pass before it arrived.
        QTest::qWait(50);
        QCOMPARE(loginRequests(), before);
        QVERIFY(OverlayPanel::openPanels(panel).isEmpty());

        // Typing into a field with a message clears that message only.
        if (messages[0].isEmpty())
            return;
        screen.type(panel->companyField(), QStringLiteral("a"));
        QVERIFY(!panel->companyField()->hasError());
        // In the first row the password's message must still be there after the company name was
        // typed. In the blank-company row the password was filled in, so there is no message
        // before or after.
        QCOMPARE(panel->passwordField()->hasError(), !messages[2].isEmpty());
    }

    void typedAndPastedTextIsLowerCased() {
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), QStringLiteral("ACME"));
        // Pasting brings the whole text in at once instead of key by key, so it is tried apart
        // from typing. Company and e-mail end in lower case in the field and in the cubit's state
        // alike, while the password keeps its capital "A".
        QGuiApplication::clipboard()->setText(QStringLiteral("Agent@ACME.Test"));
        panel->emailField()->lineEdit()->setFocus();
        panel->emailField()->lineEdit()->paste();
        screen.type(panel->passwordField(), QStringLiteral("Agent#1001"));
        QCOMPARE(panel->companyField()->text(), QStringLiteral("acme"));
        QCOMPARE(panel->emailField()->text(), QStringLiteral("agent@acme.test"));
        QCOMPARE(screen.cubit().state().company, QStringLiteral("acme"));
        QCOMPARE(screen.cubit().state().email, QStringLiteral("agent@acme.test"));
        QCOMPARE(screen.cubit().state().password, QStringLiteral("Agent#1001"));

        // The eye shows and hides the password; the server-mode toggle and remember-me reach the holder.
        QCOMPARE(panel->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
        screen.click(panel->passwordToggle());
        QCOMPARE(panel->passwordField()->lineEdit()->echoMode(), QLineEdit::Normal);
        screen.click(panel->serverModeToggle()->cloudOption());
        QCOMPARE(screen.cubit().state().serverMode, ServerMode::cloud);
        QVERIFY(panel->serverModeToggle()->cloudOption()->isSelected());
        screen.click(panel->serverModeToggle()->localOption());
        // The choice is in the preferences straight after the click, without a sign-in. Going
        // through cloud first makes the click on local a real change, since init() had already
        // stored "local".
        QCOMPARE(SharedPref::preferences().getString(QStringLiteral("serverMode")), QStringLiteral("local"));
        // The click lands on the box's label, which has to work as well as the box itself.
        screen.click(panel->rememberMeBox()->findChild<QLabel *>(QStringLiteral("checkboxLabel")));
        QVERIFY(screen.cubit().state().rememberMe);
        QVERIFY(panel->rememberMeBox()->value());
        // No sign-in has been tried here, so the typed company name must have been stored by the
        // form alone, in its lower-cased spelling.
        QCOMPARE(SharedPref::preferences().getString(QStringLiteral("loginCompany")), QStringLiteral("acme"));
    }

    void failedSignInIsWordedByTheScreen_data() {
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<QByteArray>("answer"); // empty: the server's own
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The title follows the screen's language, while the text of a refusal stays the same
        // English wording in the Arabic row below. When the answer itself can't be used, the
        // message is the screen's own and is translated too.
        QTest::newRow("refused, english") << "en" << QByteArray() << "Sign In Failed"
                                          << "invalid email or password";
        // Not offered by the settings: resolves to Arabic, for the screen and its dialogs alike.
        QTest::newRow("refused, unsupported language") << "fr" << QByteArray() << "فشل تسجيل الدخول"
                                                       << "invalid email or password";
        // The status is true and there is a token, but no "sip" part. Such an answer must end in
        // the failure dialog, not in a half-finished sign-in.
        QTest::newRow("no session in the answer, arabic")
            << "ar" << QByteArray(R"({"status":true,"data":{"access_token":"tok-half"}})") << "فشل تسجيل الدخول"
            << "استجابة غير صالحة من الخادم";
        QTest::newRow("no session in the answer, english")
            << "en" << QByteArray(R"({"status":true,"data":{"access_token":"tok-half"}})") << "Sign In Failed"
            << "Invalid response from server";
        // A captive portal's page answered with 200.
        QTest::newRow("a page instead of an answer, english")
            << "en" << QByteArray("<html><body>Sign in to the hotel network</body></html>") << "Sign In Failed"
            << "Invalid response from server";
        QTest::newRow("a page instead of an answer, arabic")
            << "ar" << QByteArray("<html><body>Sign in to the hotel network</body></html>") << "فشل تسجيل الدخول"
            << "استجابة غير صالحة من الخادم";
        // Here "sip" is there but holds a string where accepted answers have an object. It has to
        // end in the same message as a missing one.
        QTest::newRow("a wrong type in the answer")
            << "en" << QByteArray(R"({"status":true,"data":{"access_token":"tok","sip":"none"}})") << "Sign In Failed"
            << "Invalid response from server";
    }

    void failedSignInIsWordedByTheScreen() {
        QFETCH(QString, storedLanguage);
        QFETCH(QByteArray, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // A row without an answer leaves the server to refuse the wrong password itself. Otherwise
        // the fault answers with status 200, and the first character picks the content type: '<'
        // makes it text/html, anything else JSON.
        if (!answer.isEmpty())
            server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), 200, answer,
                              answer.startsWith('<') ? "text/html" : "application/json"});
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), storedLanguage));
        // Runs the stored name through the app's own choice of locale, so "fr" comes out as
        // Arabic, and the screen below is built with the result rather than with the stored name.
        const std::optional<AppLocale> resolved = AppLocalizationsSetup::localeResolutionCallback(
            AppLocale::fromName(storedLanguage), AppLocalizationsSetup::supportedLocales());
        Screen screen({1400, 900}, resolved->name());
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), QStringLiteral("acme"));
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("wrong-password"));
        const qsizetype before = loginRequests();
        screen.click(panel->signInButton());
        // The button shows its loading state as soon as the click returns, with no events handled
        // in between. That closes the gap in which a second click could send a second request; the
        // count of before + 1 further down proves that it didn't.
        QVERIFY(panel->signInButton()->isLoading());
        screen.click(panel->signInButton()); // ignored while the request runs

        // A QPointer, because the dialog is deleted after its button is pressed and the test then
        // waits for the pointer to become null.
        QPointer<AppDialogView> dialog = waitForMessageDialog(panel);
        QVERIFY(dialog);
        QCOMPARE(dialogText(dialog), title + QLatin1Char('\n') + message);
        QCOMPARE(loginRequests(), before + 1);
        QVERIFY(!panel->signInButton()->isLoading());
        pressDialogButton(dialog);
        QTRY_VERIFY(dialog.isNull());
        // The form keeps its contents.
        QCOMPARE(panel->passwordField()->text(), QStringLiteral("wrong-password"));
    }

    // Every failed attempt says so, the second and third as the first, whatever failed before them.
    void everyFailedSignInIsShown_data() {
        QTest::addColumn<QString>("firstCompany");
        QTest::addColumn<QString>("firstMessage");
        QTest::newRow("wrong passwords") << "acme"
                                         << "invalid email or password";
        // The "!" makes the first attempt fail on the company name. The loop corrects the name
        // afterwards, so attempts two and three fail on the password instead and the two kinds of
        // failure follow each other.
        QTest::newRow("a company-name error, then wrong passwords")
            << "acme!"
            << "The company name may only contain letters, digits and hyphens.";
    }

    void everyFailedSignInIsShown() {
        QFETCH(QString, firstCompany);
        QFETCH(QString, firstMessage);
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), firstCompany);
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("wrong-password"));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            screen.click(panel->signInButton());
            QPointer<AppDialogView> dialog = waitForMessageDialog(panel);
            QVERIFY2(dialog, qPrintable(QStringLiteral("attempt %1").arg(attempt)));
            QCOMPARE(dialogText(dialog),
                     QStringLiteral("Sign In Failed\n") +
                         (attempt == 1 ? firstMessage : QStringLiteral("invalid email or password")));
            pressDialogButton(dialog);
            QTRY_VERIFY(dialog.isNull());
            // A click on a loading button is ignored, so the next round may start only when the
            // button is idle again; otherwise its attempt would be lost and no dialog would come.
            QTRY_VERIFY(!panel->signInButton()->isLoading());
            QLineEdit *company = panel->companyField()->lineEdit();
            company->setFocus();
            // Without the selection the new text would be added to the old one, giving "acme!acme"
            // in the second row. With it, each later attempt is sent for "acme", whatever the
            // first one used.
            company->selectAll();
            QTest::keyClicks(company, QStringLiteral("acme"));
            QCOMPARE(screen.cubit().state().company, QStringLiteral("acme"));
        }
    }

    // "Remember me" is stored as the box shows it once the answer is in, though it changed while the request
    // waited; the remembered company, e-mail and password follow it: the ones sent, or none.
    void rememberMeIsStoredAsTheBoxShowsIt_data() {
        QTest::addColumn<bool>("tickedWhenSent");
        QTest::newRow("unticked during the wait") << true;
        QTest::newRow("ticked during the wait") << false;
    }

    void rememberMeIsStoredAsTheBoxShowsIt() {
        QFETCH(bool, tickedWhenSent);
        // The answer is held back for 400 ms, which is the time the test has to change the box
        // while the request is still open.
        server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), 200, QByteArray(acceptedAnswer),
                          "application/json", std::chrono::milliseconds(400)});
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        QWidget *rememberMe = panel->rememberMeBox()->findChild<QLabel *>(QStringLiteral("checkboxLabel"));
        if (tickedWhenSent)
            screen.click(rememberMe);
        screen.type(panel->companyField(), QStringLiteral("acme"));
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("Agent#1001"));
        const qsizetype before = loginRequests();
        screen.click(panel->signInButton());
        // Waits until the server has seen the request, so the click on the box below comes after
        // sending. The loading check that follows shows that the answer hasn't been handled yet.
        QTRY_COMPARE(loginRequests(), before + 1);
        QVERIFY(panel->signInButton()->isLoading());
        screen.click(rememberMe);
        QCOMPARE(panel->rememberMeBox()->value(), !tickedWhenSent);

        QPointer<AppDialogView> dialog = waitForMessageDialog(panel);
        QVERIFY(dialog);
        SharedPref &prefs = SharedPref::preferences();
        QVERIFY(prefs.getBool(QStringLiteral("isAuthenticated")));
        // The last state of the box counts. Ticked when sent and then clicked gives false, and the
        // three remembered values must be absent, not merely empty. Unticked when sent and then
        // clicked gives true, and they must hold what was sent.
        QCOMPARE(prefs.getBool(QStringLiteral("rememberMe")), !tickedWhenSent);
        const QStringList remembered{QStringLiteral("loginCompany"), QStringLiteral("loginEmail"),
                                     QStringLiteral("loginPassword")};
        const QStringList sent{QStringLiteral("acme"), QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001")};
        for (int i = 0; i < remembered.size(); ++i) {
            if (tickedWhenSent)
                QVERIFY2(!prefs.containPreference(remembered[i]), qPrintable(remembered[i]));
            else
                QCOMPARE(prefs.getString(remembered[i]), sent[i]);
        }
        pressDialogButton(dialog);
        QTRY_VERIFY(dialog.isNull());
    }

    void goodSignInWelcomesAndOpensTheWorkspace_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("english") << "en"
                                 << "Acme"
                                 << "Agent@Acme.test"
                                 << "Agent#1001"
                                 << "Welcome Back\nHello Amira, you have successfully signed in.";
        QTest::newRow("arabic") << "ar"
                                << "Acme"
                                << "Agent@Acme.test"
                                << "Agent#1001"
                                << "مرحباً بعودتك\nمرحباً Amira، لقد سجلت الدخول بنجاح.";
        // "dashboard" after sign-in, no PBX address, a distributed SIP type, auto-answer forced, no last
        // name: the workspace still opens, and its redirect decides what the rights give.
        QTest::newRow("a screen name the workspace does not know")
            << "en"
            << "globex"
            << "agent@globex.test"
            << "Agent#1003"
            << "Welcome Back\nHello Lina, you have successfully signed in.";
    }

    // The holder says who signed in; the screen greets in its own language.
    void goodSignInWelcomesAndOpensTheWorkspace() {
        QFETCH(QString, language);
        QFETCH(QString, company);
        QFETCH(QString, email);
        QFETCH(QString, password);
        // The language is stored and also handed to the Screen, so the preferences and the
        // translations of the window agree.
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
        Screen screen({1400, 900}, language);
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), company);
        screen.type(panel->emailField(), email);
        screen.type(panel->passwordField(), password);
        screen.click(panel->signInButton());

        AppDialogView *dialog = waitForMessageDialog(panel);
        QVERIFY(dialog);
        // QTEST compares with the "greeting" column of the current row, which is why that column
        // isn't fetched into a variable above.
        QTEST(dialogText(dialog), "greeting");
        QVERIFY(SharedPref::preferences().getBool(QStringLiteral("isAuthenticated")));
        const QList<SavedUser> saved = SavedUsersService::instance().getSavedUsers();
        // The store was empty when the test began, so exactly one account shows that the sign-in
        // saved it, and saved it once.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().uniqueId(), company.toLower() + QLatin1Char('|') + email.toLower());
        // The saved account appears in the strip at once.
        QCOMPARE(panel->savedUsersStrip()->cards().size(), 1);

        pressDialogButton(dialog);
        // Replacing the page ends the login page, so panel and everything reached through it must
        // not be used after the dialog is dismissed.
        QTRY_VERIFY(dynamic_cast<LayoutScreen *>(screen.navigator->topPage()) != nullptr);
    }

    // The fields stay live while the request and the SIP registration wait: what was sent is what is
    // stored, remembered and saved, not what the agent typed or picked meanwhile.
    void retypingDuringTheWaitChangesNothingStored_data() {
        QTest::addColumn<bool>("pickAnother"); // pick a saved card, else type over the fields
        QTest::newRow("typed over") << false;
        QTest::newRow("another account picked") << true;
    }

    void retypingDuringTheWaitChangesNothingStored() {
        QFETCH(bool, pickAnother);
        // Saved beforehand for two reasons: it gives the strip a card to pick during the wait, and
        // its password "Other#9" shows at the end whether the sign-in wrote into the wrong
        // account.
        await(SavedUsersService::instance().saveUser(
            SavedUser(QStringLiteral("globex"), QStringLiteral("other@globex.test"), QStringLiteral("Other#9"))));
        server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), 200, QByteArray(acceptedHomeAnswer),
                          "application/json", std::chrono::milliseconds(400)});
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        // Ticked before sending, because company, e-mail and password are remembered only with the
        // box ticked, and the checks at the end need them stored.
        screen.click(panel->rememberMeBox()->findChild<QLabel *>(QStringLiteral("checkboxLabel")));
        QVERIFY(screen.cubit().state().rememberMe);
        screen.type(panel->companyField(), QStringLiteral("acme"));
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("Agent#1001"));
        const qsizetype before = loginRequests();
        screen.click(panel->signInButton());
        QTRY_COMPARE(loginRequests(), before + 1);
        if (pickAnother) {
            // The card is found by its company rather than by position, so the test doesn't depend
            // on the order of the strip.
            const QList<WindowsSavedUserCard *> cards = panel->savedUsersStrip()->cards();
            const auto globex = std::find_if(cards.begin(), cards.end(), [](WindowsSavedUserCard *card) {
                return card->user().company() == u"globex";
            });
            QVERIFY(globex != cards.end());
            screen.click(*globex);
            // Makes sure the pick has really reached the state. Without this the later checks
            // could pass just because the form had never changed.
            QCOMPARE(screen.cubit().state().company, QStringLiteral("globex"));
        } else {
            screen.type(panel->companyField(), QStringLiteral("x"));
            screen.type(panel->passwordField(), QStringLiteral("-retyped"));
            // The typed "x" was added to "acme", so the live state now differs from what was sent.
            // Had the sign-in read the fields again on success, "acmex" would turn up in the
            // preferences below.
            QCOMPARE(screen.cubit().state().company, QStringLiteral("acmex"));
        }

        AppDialogView *dialog = waitForMessageDialog(panel);
        QVERIFY(dialog);
        SharedPref &prefs = SharedPref::preferences();
        QCOMPARE(prefs.getString(QStringLiteral("myDomain")), QStringLiteral("acme"));
        QCOMPARE(prefs.getString(QStringLiteral("loginCompany")), QStringLiteral("acme"));
        QCOMPARE(prefs.getString(QStringLiteral("loginEmail")), QStringLiteral("agent@acme.test"));
        QCOMPARE(prefs.getString(QStringLiteral("loginPassword")), QStringLiteral("Agent#1001"));
        QCOMPARE(prefs.getString(QStringLiteral("serverMode")), QStringLiteral("local"));
        const QList<SavedUser> saved = SavedUsersService::instance().getSavedUsers();
        // The account that has just signed in comes first, ahead of globex, which was saved
        // earlier.
        QCOMPARE(saved.first().uniqueId(), QStringLiteral("acme|agent@acme.test"));
        QCOMPARE(saved.first().password(), QStringLiteral("Agent#1001"));
        // The globex entry must still have its own password in both rows: neither the sent
        // "Agent#1001" nor retyped text may end up there.
        for (const SavedUser &user : saved) {
            if (user.company() == u"globex")
                QCOMPARE(user.password(), QStringLiteral("Other#9"));
        }
        pressDialogButton(dialog);
        QTRY_VERIFY(dynamic_cast<LayoutScreen *>(screen.navigator->topPage()) != nullptr);
    }

    // The agent hides the window to the tray while the request waits: on return the welcome is there
    // and Continue opens the workspace.
    void hidingTheWindowDuringSignInKeepsTheWelcome() {
        server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), 200, QByteArray(acceptedHomeAnswer),
                          "application/json", std::chrono::milliseconds(300)});
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), QStringLiteral("acme"));
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("Agent#1001"));
        const qsizetype before = loginRequests();
        screen.click(panel->signInButton());
        // The window may be hidden only after the request has gone out; hiding it earlier would
        // test a sign-in that hadn't started.
        QTRY_COMPARE(loginRequests(), before + 1);
        screen.window.hide();

        // Found while the window is still hidden, since the search looks at the window's children
        // and not at what is on screen. The text is compared before the window returns, so the
        // welcome can't have been made by showing it again.
        AppDialogView *dialog = waitForMessageDialog(panel);
        QVERIFY(dialog);
        QCOMPARE(dialogText(dialog), QStringLiteral("Welcome Back\nHello Amira, you have successfully signed in."));
        screen.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        pressDialogButton(dialog);
        QTRY_VERIFY(dynamic_cast<LayoutScreen *>(screen.navigator->topPage()) != nullptr);
    }

    void leavingTheScreenDuringSignInDropsTheLateAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Both outcomes are tried, as each could leave its own trace: an accepted answer could
        // store the token "tok-late" and greet, a refused one could open a failure dialog.
        QTest::newRow("accepted") << 200 << QByteArray(acceptedAnswer);
        QTest::newRow("refused") << 401 << QByteArray(R"({"status":false,"message":["invalid_email_or_password"]})");
    }

    // The page and its holder go while the request waits; the answer arrives later and changes nothing.
    void leavingTheScreenDuringSignInDropsTheLateAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server_.addFault({QStringLiteral("acme"), QStringLiteral("/api/login"), status, body, "application/json",
                          std::chrono::milliseconds(300)});
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        screen.type(panel->companyField(), QStringLiteral("acme"));
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("Agent#1001"));
        const qsizetype before = loginRequests();
        screen.click(panel->signInButton());
        QTRY_COMPARE(loginRequests(), before + 1);

        LoginPage *page = screen.page();
        int emitsAfterClose = 0;
        bool closed = false;
        // Connected before the route changes, so the closing is seen when it happens. The second
        // connection adds 1 only for a state emitted once closed is set; emissions up to that
        // point are normal and count 0.
        connect(&page->cubit(), &CubitBase::closed, this, [&] { closed = true; });
        connect(&page->cubit(), &CubitBase::stateChanged, this, [&] { emitsAfterClose += closed ? 1 : 0; });
        // The client is watched apart from the page because it lives longer: it stays until the
        // held-back answer has been dealt with. The two QPointers turn null at different times,
        // and the test waits for each in turn.
        const QPointer<HttpClient> client = &page->cubit().client();
        const QPointer<LoginPage> leaving = page;
        // The replacement is another login page, so leaving the old one is tested without a
        // successful sign-in having to open anything.
        screen.navigator->pushReplacement(
            AppRouter::generateRoute(RouteSettings{QStringLiteral("/login"), std::nullopt}));
        QTRY_VERIFY(leaving.isNull());
        QVERIFY(closed);

        // The client goes with the sign-in, once the late answer has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(client.isNull(), 5000);
        // Checked only after the client is gone. Before that the answer might still be on its way,
        // and finding no emission, no dialog and no token would prove nothing.
        QCOMPARE(emitsAfterClose, 0);
        QVERIFY(screen.window.findChildren<AppDialogView *>().isEmpty());
        QVERIFY(!SharedPref::preferences().containPreference(QStringLiteral("accessToken")));
        QVERIFY(!SharedPref::preferences().getBool(QStringLiteral("isAuthenticated")));
    }

    void pickingASavedAccountFillsTheFormWithoutSigningIn() {
        // The helper saves user3, user2, user1 in that order and the latest comes first, so cards
        // 0, 1 and 2 stand for user1, user2 and user3.
        saveSampleAccounts(3);
        const qsizetype before = loginRequests();
        Screen screen({1400, 900});
        DesktopFormPanel *panel = screen.panel();
        WindowsSavedUsersWidget *strip = panel->savedUsersStrip();
        QVERIFY(strip->isVisible());
        QCOMPARE(labelText(strip, "savedCount"), QStringLiteral("3 accounts saved"));
        QList<WindowsSavedUserCard *> cards = strip->cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0]->shownName(), QStringLiteral("Amira Haddad"));
        QCOMPARE(cards[1]->shownName(), QStringLiteral("user2"));

        // A message from an earlier press goes away with the pick.
        screen.click(panel->signInButton());
        QVERIFY(panel->companyField()->hasError());
        screen.click(cards[1]);
        QCOMPARE(panel->companyField()->text(), QStringLiteral("acme"));
        QCOMPARE(panel->emailField()->text(), QStringLiteral("user2@acme.test"));
        QCOMPARE(panel->passwordField()->text(), QStringLiteral("Pass#2"));
        QVERIFY(!panel->companyField()->hasError());
        QCOMPARE(screen.cubit().state().email, QStringLiteral("user2@acme.test"));
        QCOMPARE(screen.cubit().state().selectedSavedUser->uniqueId(), QStringLiteral("acme|user2@acme.test"));
        // The cards are asked for again instead of using the list from above, because a change of
        // the strip's inputs may give it new cards and leave the old pointers dangling.
        QVERIFY(strip->cards()[1]->isSelected());
        QTest::qWait(50);
        QCOMPARE(loginRequests(), before);

        // Removing another account asks first; Cancel keeps it.
        screen.click(strip->cards()[2], strip->cards()[2]->deleteButtonRect().center());
        OverlayPanel *dialog = waitForDialog(panel);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "removeMessage"),
                 QStringLiteral("This will remove user3@acme.test from saved accounts."));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(OverlayPanel::openPanels(panel).isEmpty());
        QCOMPARE(SavedUsersService::instance().getSavedUsers().size(), 3);

        // Removing the picked one clears the mark, not the fields.
        screen.click(strip->cards()[1], strip->cards()[1]->deleteButtonRect().center());
        dialog = waitForDialog(panel);
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
        // Waited for rather than read at once, so the removal has time to be stored and to reach
        // the strip.
        QTRY_COMPARE(strip->cards().size(), 2);
        QVERIFY(!panel->selectedSavedUser());
        for (WindowsSavedUserCard *card : strip->cards())
            QVERIFY(!card->isSelected());
        QCOMPARE(panel->emailField()->text(), QStringLiteral("user2@acme.test"));
        QCOMPARE(labelText(strip, "savedCount"), QStringLiteral("2 accounts saved"));
    }

    // The pick lives in the holder's state, so a new arrangement still marks it.
    void aPickedAccountStaysMarkedInANewArrangement() {
        saveSampleAccounts(2);
        Screen screen({1400, 900});
        screen.click(screen.panel()->savedUsersStrip()->cards()[1]);
        // A width of 1000 lies between the thresholds of 800 and 1200, so the wide arrangement of
        // 1400 gives way to the medium one, with a new panel and a new strip.
        screen.resizeTo(1000);
        DesktopFormPanel *panel = screen.panel();
        QCOMPARE(int(panel->mode()), int(LayoutMode::medium));
        QCOMPARE(panel->emailField()->text(), QStringLiteral("user2@acme.test"));
        QTRY_COMPARE(panel->savedUsersStrip()->cards().size(), 2);
        QVERIFY(panel->savedUsersStrip()->cards()[1]->isSelected());
        QVERIFY(!panel->savedUsersStrip()->cards()[0]->isSelected());
    }

    // The dialog sits on the window; the strip that asked may be rebuilt under it.
    void aRemovalDialogClosesWithTheStripThatAskedIt() {
        saveSampleAccounts(2);
        Screen screen({1400, 900});
        WindowsSavedUsersWidget *strip = screen.panel()->savedUsersStrip();
        screen.click(strip->cards()[1], strip->cards()[1]->deleteButtonRect().center());
        QPointer<OverlayPanel> dialog = waitForDialog(strip);
        QVERIFY(dialog);
        // Watched by a QPointer, since the button normally goes with its dialog. Should it still
        // be there after the rearrangement, the click below must remove nothing; the count of 2 is
        // checked either way.
        QPointer<QPushButton> remove = dialog->findChild<QPushButton *>(QStringLiteral("removeButton"));

        screen.resizeTo(1000); // a new arrangement, with a new panel and strip
        QTRY_VERIFY(dialog.isNull());
        if (remove)
            remove->click();
        QCOMPARE(SavedUsersService::instance().getSavedUsers().size(), 2);
        QCOMPARE(screen.panel()->savedUsersStrip()->cards().size(), 2);
    }

    // An account saved again with a new password gets new cards, so a pick fills in the new one.
    void resavedPasswordReachesThePick() {
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        QList<SavedUser> picked;
        // Company and e-mail are the same as in the second account below, so both have the same
        // uniqueId. Comparing by that alone would find nothing new and keep a card that hands out
        // "Old#1".
        const SavedUser before(QStringLiteral("acme"), QStringLiteral("user1@acme.test"), QStringLiteral("Old#1"));
        auto *strip = new WindowsSavedUsersWidget(
            {{before}, std::nullopt, false, false}, [&](const SavedUser &user) { picked << user; }, {}, &window);
        window.resize(900, 300);
        window.show();
        const SavedUser after(QStringLiteral("acme"), QStringLiteral("user1@acme.test"), QStringLiteral("New#2"));
        strip->setInputs({{after}, std::nullopt, false, false});
        QTRY_COMPARE(strip->cards().size(), 1);
        // Emits the card's own signal, so the path from card to callback is tested without
        // depending on where the card lies in this bare window.
        Q_EMIT strip->cards().first()->selectRequested();
        QTRY_COMPARE(picked.size(), 1);
        QCOMPARE(picked.first().password(), QStringLiteral("New#2"));
    }

    void wheelAndChevronsScrollTheStripWithinItsEnds() {
        // Ten cards are wider than a 900 pixel window can show, which gives the scroll bar a
        // range; with none, the checks below would have nothing to move.
        saveSampleAccounts(10);
        Screen screen({900, 900});
        WindowsSavedUsersWidget *strip = screen.panel()->savedUsersStrip();
        QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        strip->scrollLeft();
        // Scrolling may take a moment, so the value is read again after 350 ms: a step to the left
        // from 0 must leave the row at 0 even then.
        QTest::qWait(350);
        QCOMPARE(bar->value(), 0);

        // A plain wheel notch (vertical only) moves the row sideways.
        QWheelEvent wheel(QPointF(20, 20), strip->scrollArea()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->scrollArea()->viewport(), &wheel);
        // One notch of -120 moves the row by 100 pixels towards the end, from 0 to 100.
        QTRY_COMPARE(bar->value(), 100);
        // Equal magnitudes take the vertical delta.
        strip->handlePointerScroll(QPointF(-50, 50));
        // With (-50, 50) the vertical 50 is used and the row goes on from 100 to 150. Taking the
        // horizontal -50 would have brought it back to 50.
        QTRY_COMPARE(bar->value(), 150);

        for (int i = 0; i < 12; ++i)
            strip->scrollRight();
        // Twelve steps are asked for without waiting between them, more than the row has room for,
        // and it must stop exactly at its end.
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void draggingTheStripMovesTheRowAndSpringsBackAtItsEnds() {
        saveSampleAccounts(10);
        Screen screen({900, 900});
        WindowsSavedUsersWidget *strip = screen.panel()->savedUsersStrip();
        QWidget *viewport = strip->scrollArea()->viewport();
        QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // The scroller is fed by hand with positions and times in milliseconds, so speed and
        // distance don't depend on how fast the test runs. The first drag goes from x = 300 to 480
        // in steps of 30 pixels every 20 ms.
        QScroller *scroller = QScroller::scroller(viewport);
        // Dragged towards the start past the beginning: the row follows, then returns to its start.
        scroller->handleInput(QScroller::InputPress, QPointF(300, 40), 0);
        for (int i = 1; i <= 6; ++i)
            scroller->handleInput(QScroller::InputMove, QPointF(300 + 30 * i, 40), 20 * i);
        QTRY_VERIFY(scroller->state() != QScroller::Inactive);
        scroller->handleInput(QScroller::InputRelease, QPointF(480, 40), 140);
        QTRY_COMPARE_WITH_TIMEOUT(scroller->state(), QScroller::Inactive, 5000);
        QCOMPARE(bar->value(), 0);
        // A scroll bar can't go below 0, so a value of 0 doesn't show that the row has come back
        // from its overshoot. The position of the content widget does, and it has to be 0 as well.
        QCOMPARE(strip->scrollArea()->widget()->x(), 0);

        // Dragged towards the end: the row moves.
        scroller->handleInput(QScroller::InputPress, QPointF(500, 40), 1000);
        for (int i = 1; i <= 6; ++i)
            scroller->handleInput(QScroller::InputMove, QPointF(500 - 40 * i, 40), 1000 + 20 * i);
        scroller->handleInput(QScroller::InputRelease, QPointF(260, 40), 1140);
        QTRY_COMPARE_WITH_TIMEOUT(scroller->state(), QScroller::Inactive, 5000);
        QVERIFY(bar->value() > 0);
        QVERIFY(bar->value() <= bar->maximum());
    }

    void crossingAWidthThresholdKeepsTheTextAndHidesThePassword_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("fromMode");
        QTest::addColumn<int>("toMode");
        // The limits belong to the lower arrangement: 1200 is still medium and 1201 the first wide
        // width, 800 is still compact and 801 the first medium one. The last row jumps over medium
        // altogether.
        QTest::newRow("1201 to 1200") << 1201 << 1200 << int(LayoutMode::wide) << int(LayoutMode::medium);
        QTest::newRow("801 to 800") << 801 << 800 << int(LayoutMode::medium) << int(LayoutMode::compact);
        QTest::newRow("800 to 1201") << 800 << 1201 << int(LayoutMode::compact) << int(LayoutMode::wide);
    }

    void crossingAWidthThresholdKeepsTheTextAndHidesThePassword() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, fromMode);
        QFETCH(int, toMode);
        Screen screen({from, 900});
        QCOMPARE(int(screen.login()->layoutMode()), fromMode);
        DesktopFormPanel *panel = screen.panel();
        // Watches the first panel, so the test can tell a rebuilt panel from one that was merely
        // laid out again.
        const QPointer<DesktopFormPanel> first = panel;
        QCOMPARE(int(panel->mode()), fromMode);
        screen.type(panel->companyField(), QStringLiteral("acme"));
        screen.type(panel->emailField(), QStringLiteral("agent@acme.test"));
        screen.type(panel->passwordField(), QStringLiteral("Secret#1"));
        screen.click(panel->passwordToggle());
        QVERIFY(panel->passwordVisible());
        screen.click(panel->signInButton()); // passes validation; the request may run on
        // Set by hand, and after the click, because filled-in fields give no message of their own.
        // It stands for an old error that the new panel must not take over.
        panel->companyField()->setErrorText(QStringLiteral("left over"));

        screen.resizeTo(to);
        QCOMPARE(int(screen.login()->layoutMode()), toMode);
        DesktopFormPanel *rebuilt = screen.panel();
        // From here on panel points to a deleted widget; rebuilt takes its place.
        QVERIFY(first.isNull()); // a new panel in the new arrangement
        QCOMPARE(int(rebuilt->mode()), toMode);
        QCOMPARE(rebuilt->companyField()->text(), QStringLiteral("acme"));
        QCOMPARE(rebuilt->emailField()->text(), QStringLiteral("agent@acme.test"));
        // The password's text comes across but its visibility doesn't: the eye was open before the
        // resize, and the new field has to start hidden.
        QCOMPARE(rebuilt->passwordField()->text(), QStringLiteral("Secret#1"));
        QVERIFY(!rebuilt->passwordVisible());
        QCOMPARE(rebuilt->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!rebuilt->companyField()->hasError());
        // The title sits in the card, or in the header above everything in the compact layout.
        const bool compact = toMode == int(LayoutMode::compact);
        // Exactly one of the two titles exists in either arrangement, so each check covers both
        // cases: compact must have the header's title and lack the card's, and the others the
        // reverse.
        QCOMPARE(rebuilt->findChild<QLabel *>(QStringLiteral("cardTitle")) != nullptr, !compact);
        QCOMPARE(rebuilt->findChild<QLabel *>(QStringLiteral("headerTitle")) != nullptr, compact);
        // The result is ignored on purpose. The request was sent only as a side effect of the
        // click, and it may or may not have ended by now.
        waitForMessageDialog(rebuilt, 3000); // let a running sign-in end before the page goes
    }

    // An agent's client stays open all day: the drifting decorations cost nothing where nobody sees them.
    void backgroundDriftsOnlyWhileItCanBeSeen() {
        Screen screen({1440, 900});
        // The reference is kept through all the resizes below, which works because the animation
        // belongs to the login widget and not to the form panel that gets replaced.
        BackgroundAnimation &animation = screen.login()->backgroundAnimation();
        QVERIFY(animation.isRunning());
        const double start = animation.value();
        QTRY_VERIFY(animation.value() > start);

        screen.window.hide();
        // Read straight after hide(), without waiting, so the animation has to stop as part of the
        // hiding itself. Minimising goes through the window system, so the test waits for its
        // effect further down.
        QVERIFY(!animation.isRunning());
        const double paused = animation.value();

        screen.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QVERIFY(animation.isRunning());
        QTRY_VERIFY(animation.value() > paused);
        // Leaves room for the few ticks since the window came back, but not for a jump or a fresh
        // cycle.
        QVERIFY(animation.value() < paused + 0.05); // on from where it paused, not from where time went

        screen.window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!animation.isRunning());
        screen.window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(animation.isRunning());

        // 760 is below the 800 limit of the compact arrangement, though the window is still
        // visible: being seen isn't enough, the arrangement must also have something to move. At
        // 1000 it runs again.
        screen.resizeTo(760); // the compact arrangement has nothing that drifts
        QCOMPARE(int(screen.login()->layoutMode()), int(LayoutMode::compact));
        QVERIFY(!animation.isRunning());
        screen.resizeTo(1000);
        QVERIFY(animation.isRunning());
    }

    // A tick repaints where the circles were and are, not the whole brand panel.
    void aTickRepaintsOnlyWhatMoved() {
        Screen screen({1440, 900});
        auto *panel = screen.login()->findChild<QWidget *>(QStringLiteral("brandingPanel"));
        QVERIFY(panel);
        QTest::qWait(1000); // the entrance and first full paints
        // Installed only after the wait, so the full repaints of the first second aren't recorded
        // and can't break the limit below.
        PaintRecorder recorder(panel);
        // At least three repaints are needed; with an empty list the loop would check nothing and
        // the test would pass.
        QTRY_VERIFY(recorder.regions.size() >= 3);
        const double panelArea = double(panel->width()) * panel->height();
        // Each recorded repaint must stay under half the panel. For a panel of 700 by 900, which
        // is 630000 pixels, the limit would be 315000, and a full repaint is twice that.
        for (const QRegion &region : std::as_const(recorder.regions))
            QVERIFY2(areaOf(region) < 0.5 * panelArea,
                     qPrintable(QStringLiteral("%1 of %2 px").arg(areaOf(region)).arg(panelArea)));
    }

    // This test runs without a session bus, so there is no credential store: the screen says once,
    // above the form, that secrets and saved accounts last for this run only.
    void withoutACredentialStoreTheScreenSaysSo() {
        // States what the rest relies on: with a working credential store there would be no reason
        // for the notice, and the failure should point here rather than at the missing widget.
        QVERIFY(!SharedPref::preferences().credentialStoreAvailable());
        Screen screen({1400, 900});
        const auto notices = screen.window.findChildren<QWidget *>(QStringLiteral("credentialStoreNotice"));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first()->isVisible());
        const auto *notice = dynamic_cast<CredentialStoreNotice *>(notices.first());
        QVERIFY(notice && notice->text().contains(QLatin1String("kept only until Kivora closes")));
    }

    void everyTextFitsItsControl_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : {"en", "ar"}) {
            // The widths cover all three arrangements: 480 and 760 are compact, 1024 and 1100
            // medium, the rest wide. With two languages that makes 14 rows, named like "ar 760".
            for (const int width : {480, 760, 1024, 1100, 1440, 1600, 1920})
                QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width;
        }
    }

    // Each label is given at least the height its text needs at the width it has, in both languages
    // and at every width the window may take (the dark theme, whose fonts are the same).
    void everyTextFitsItsControl() {
        QFETCH(QString, language);
        QFETCH(int, width);
        saveSampleAccounts(2);
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
        QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::darkTheme());
        // Gives the screen two unsaved writes to report, so their labels are measured as well. The
        // value is shared by the whole application, so the guard empties it on every way out of
        // the test, a failed check included.
        unsavedAtSignOut().setValue(sampleUnsavedWrites());
        const auto told = qScopeGuard([] { unsavedAtSignOut().setValue({}); });
        Screen screen({width, 1000}, language);
        QTRY_VERIFY(screen.panel()->isVisible() || screen.login()->isVisible());
        QApplication::processEvents();
        // Collects all the labels that are too short, so one run names every one of them and
        // doesn't stop at the first.
        QStringList clipped;
        for (const QLabel *label : screen.window.findChildren<QLabel *>()) {
            if (!label->isVisibleTo(&screen.window) || label->text().isEmpty() || label->width() <= 0)
                continue;
            // A wrapping label needs a height that depends on its width, so it is asked for the
            // width it was really given; for a single line the size hint is enough. A label 36
            // pixels high that needs 40 is listed with "36 < 40".
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            if (label->height() < needed)
                clipped << QStringLiteral("\"%1\": %2 < %3").arg(label->text()).arg(label->height()).arg(needed);
        }
        // Direction and theme belong to the application, not to the Screen. They are put back
        // before the final check because a failing QVERIFY2 returns at once, and the next test
        // would then run mirrored and dark.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }

    // Screenshots for a person to look at: KIVORA_SIGNIN_SHOTS=folder, under Xvfb.
    void screenshots() {
        const QString folder = qEnvironmentVariable("KIVORA_SIGNIN_SHOTS");
        if (folder.isEmpty())
            QSKIP("set KIVORA_SIGNIN_SHOTS to a folder to take screenshots");
        saveSampleAccounts(3);
        // What the last sign-out left unsaved, above the form.
        unsavedAtSignOut().setValue(sampleUnsavedWrites());
        const auto told = qScopeGuard([] { unsavedAtSignOut().setValue({}); });
        // Two themes, two languages and three widths give twelve pictures. The widths 1440, 1024
        // and 760 show the wide, medium and compact arrangements in turn.
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
                for (const int width : {1440, 1024, 760}) {
                    Screen screen({width, 900}, language);
                    // Stops the drifting circles at a fixed point, so pictures from different runs
                    // can be compared. The wait after it lets the entrance finish before the
                    // window is grabbed.
                    screen.login()->backgroundAnimation().stopAt(0.3);
                    QTest::qWait(1200);
                    // Gives names such as signin_1440_dark_ar.png. An existing file of that name
                    // is overwritten, and the folder must already exist, since save() doesn't
                    // create it and its failure ends the test.
                    const QString name = QStringLiteral("%1/signin_%2_%3_%4.png")
                                             .arg(folder)
                                             .arg(width)
                                             .arg(dark ? "dark" : "light", language);
                    QVERIFY(screen.window.grab().save(name));
                }
            }
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }
};

QTEST_MAIN(SignInScreenTest)
#include "test_sign_in_screen.moc"
