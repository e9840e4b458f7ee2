#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"
#include "Features/auth_feature/presentation/windows/windows_text_field.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/widgets/app_dialog_view.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/screen_test.h"
#include "support/screen_walk.h"
#include <QDirIterator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QtTest>

#include <map>

using server_test::await;

namespace plain_text_guard {

QString markupFixtures() {
    return qEnvironmentVariable("KIVORA_SOURCE_DIR") + QStringLiteral("/tests/data/markup_fixtures");
}

// The markup the fixture folder puts before each text: "<b>MkLeadName</b><img src=…>Layla".
QString markupOf(const QString &marker) { return QStringLiteral("<b>") + marker + QStringLiteral("</b>"); }

// Every marker word of the fixture folder; part of one (an elided text) is none.
const QSet<QString> &knownMarkers() {
    static const QSet<QString> markers = [] {
        QSet<QString> found;
        static const QRegularExpression markup(QStringLiteral("<b>(Mk[A-Za-z]+)</b>"));
        QDirIterator files(markupFixtures(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QRegularExpressionMatch &match : markup.globalMatch(QString::fromUtf8(file.readAll())))
                found.insert(match.captured(1));
        }
        return found;
    }();
    return markers;
}

QStringList markersIn(const QString &text) {
    static const QRegularExpression word(QStringLiteral("\\bMk[A-Z][A-Za-z]+\\b"));
    QStringList found;
    for (const QRegularExpressionMatch &match : word.globalMatch(text))
        if (knownMarkers().contains(match.captured()))
            found << match.captured();
    return found;
}

QStringList plainMarkers(const char *words) { return QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts); }

// The markers each screen shows once its server answers are in: their number is the walk's proof that it saw
// the screen's server text, not an empty page. Every screen the walk reaches has a row; a screen that shows no
// text of the server's has an empty one. The phone panel's call history beside every section is no part of
// the section's screen. The reports open on today, for which the fixtures hold no figures; the overview's
// agents and calls are painted, never read as markup.
const std::map<QString, QStringList> &expectedMarkers() {
    static const std::map<QString, QStringList> table = {
        {QStringLiteral("overview"), {}},
        {QStringLiteral("leads"), plainMarkers("MkLeadName MkLeadEmail MkLeadPhone MkLeadStatus")},
        {QStringLiteral("leads/addLeadButton"), plainMarkers("MkLeadStatus MkOwner MkCountry")},
        {QStringLiteral("leads/editButton"),
         plainMarkers("MkLeadFirst MkLeadLast MkLeadName MkLeadEmail MkLeadPhone MkLeadCompany MkLeadStatus MkOwner "
                      "MkCountry")},
        {QStringLiteral("leads/deleteButton"), plainMarkers("MkLeadName")},
        {QStringLiteral("contacts"), plainMarkers("MkContactName MkContactEmail MkContactPhone MkContactStatus")},
        {QStringLiteral("contacts/addContactButton"), plainMarkers("MkPanel MkContactStatus")},
        {QStringLiteral("contacts/editButton"),
         plainMarkers("MkContactFirst MkContactLast MkContactEmail MkContactPhone MkContactStatus MkCountry")},
        {QStringLiteral("contacts/deleteButton"), plainMarkers("MkContactName")},
        {QStringLiteral("tickets"), plainMarkers("MkTicketName MkTicketText MkTicketStatus")},
        {QStringLiteral("tickets/newTicketButton"), plainMarkers("MkTicketStatus MkPriority MkCategory MkOwner")},
        {QStringLiteral("tickets/editTicketButton"),
         plainMarkers("MkTicketName MkTicketText MkTicketStatus MkPriority MkCategory MkOwner")},
        {QStringLiteral("tickets/deleteTicketButton"), plainMarkers("MkTicketName")},
        {QStringLiteral("callLogs"), plainMarkers("MkHistoryNumber")},
        {QStringLiteral("callLogs/addCallLogButton"), {}},
        {QStringLiteral("callLogs/editButton"), plainMarkers("MkHistoryNumber")},
        {QStringLiteral("callLogs/deleteButton"), plainMarkers("MkHistoryNumber")},
        {QStringLiteral("answeredCalls"), plainMarkers("MkRecordAgent MkRecordQueue")},
        {QStringLiteral("answeredCalls/play"), plainMarkers("MkRecordAgent MkRecordQueue")},
        {QStringLiteral("missedCalls"), plainMarkers("MkRecordNumber MkRecordQueue")},
        {QStringLiteral("missedCalls/toggleDetails"), plainMarkers("MkRecordNumber MkRecordQueue MkRecordAgent")},
        {QStringLiteral("outboundCalls"), plainMarkers("MkRecordAgent")},
        {QStringLiteral("outboundCalls/play"), plainMarkers("MkRecordAgent")},
        {QStringLiteral("attendance"), plainMarkers("MkAttendAgent MkAttendGroup MkAttendReason")},
        {QStringLiteral("performance"), {}},
        {QStringLiteral("performanceIn"), {}},
        {QStringLiteral("performanceOut"), {}},
        {QStringLiteral("traffic"), {}},
        {QStringLiteral("trafficIn"), {}},
        {QStringLiteral("trafficOut"), {}},
        {QStringLiteral("settings"), plainMarkers("MkAgentFirst MkAgentLast")},
        {QStringLiteral("/login"), {}},
        {QStringLiteral("/login/welcome"), plainMarkers("MkAgentFirst")},
        {QStringLiteral("/forgetPassword"), {}},
        {QStringLiteral("/verification"), {}},
        {QStringLiteral("/home"), plainMarkers("MkHistoryNumber")},
        {QStringLiteral("/qrScanner"), {}},
        {QStringLiteral("/dashboardHome"), {}},
        {QStringLiteral("/displayLeads"), plainMarkers("MkLeadName MkLeadEmail MkLeadPhone MkLeadStatus")},
        {QStringLiteral("/displayContacts"),
         plainMarkers("MkContactName MkContactEmail MkContactPhone MkContactStatus")},
        {QStringLiteral("/displayTickets"), plainMarkers("MkTicketName MkTicketStatus")},
        {QStringLiteral("/answeredCalls"), plainMarkers("MkRecordAgent MkRecordQueue MkRecordDid")},
        {QStringLiteral("/missedCalls"), plainMarkers("MkRecordNumber MkRecordQueue MkRecordAgent")},
        {QStringLiteral("/outboundCalls"), plainMarkers("MkRecordAgent")},
        {QStringLiteral("/attendanceReport"), plainMarkers("MkAttendAgent MkAttendGroup MkAttendReason")},
        {QStringLiteral("/performanceReport"), {}},
        {QStringLiteral("/trafficReport"), {}},
        {QStringLiteral("/profile"), {}},
        {QStringLiteral("/settingsPanel"), {}},
    };
    return table;
}

// What the walk saw on one screen.
struct PlainTextScreen {
    QSet<QString> markers;  // marker words shown
    QStringList renderings; // places that render server markup
};

} // namespace plain_text_guard

using namespace plain_text_guard;

// Server and caller text (names, statuses, messages, numbers) is shown as the text it is, on every screen of
// the application: the walk signs in through the real window against a server whose every such text carries
// markup, opens each route, each section and each section's pages and dialogs, and reads every visible label,
// field and tooltip. The SIP registration after sign-in is recorded instead of run: there is no registrar
// here, and no screen's text depends on it.
class PlainTextGuardTest : public QObject {
    Q_OBJECT

    DevServer server_;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    std::map<QString, PlainTextScreen> seen_;
    QStringList visited_;
    QStringList skipped_;

    // The places on screen now that render a marker's markup instead of showing it.
    static QStringList renderings() {
        QStringList places;
        for (const screen_walk::ShownText &shown : screen_walk::shownTexts()) {
            for (const QString &marker : markersIn(shown.text)) {
                const bool rendered = shown.document ? !shown.text.contains(markupOf(marker))
                                                     : shown.rich && shown.text.contains(markupOf(marker));
                if (rendered)
                    places << shown.where + QStringLiteral(": ") + shown.text.left(120);
            }
        }
        places.removeDuplicates();
        return places;
    }

    // The markers the screen itself shows, or a dialog over it.
    static QSet<QString> shownMarkers(const QWidget *screen) {
        QSet<QString> markers;
        for (const screen_walk::ShownText &shown : screen_walk::shownTexts(screen)) {
            for (const QString &marker : markersIn(shown.text))
                markers.insert(marker);
        }
        return markers;
    }

    void visit(const QString &screen, const QWidget *view) {
        const auto expected = expectedMarkers().find(screen);
        if (expected != expectedMarkers().end()) {
            // The screen's answers are in once all it shows of them is there.
            (void)QTest::qWaitFor(
                [&] {
                    const QSet<QString> shown = shownMarkers(view);
                    for (const QString &marker : expected->second)
                        if (!shown.contains(marker))
                            return false;
                    return true;
                },
                screen_test::networkWaitMs);
        }
        PlainTextScreen &seen = seen_[screen];
        seen.markers = shownMarkers(view);
        seen.renderings = renderings();
        qInfo().noquote() << screen << "shows" << QStringList(seen.markers.begin(), seen.markers.end()).join(u' ')
                          << "renders" << seen.renderings.size();
    }

    void signIn(const QString &email, const QString &password) {
        LoginPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = root_->findChild<LoginPage *>()), screen_test::networkWaitMs);
        DesktopFormPanel *panel = page->windowsLogin()->formPanel();
        const std::pair<WindowsTextField *, QString> fields[] = {{panel->companyField(), QStringLiteral("acme")},
                                                                 {panel->emailField(), email},
                                                                 {panel->passwordField(), password}};
        for (const auto &[field, text] : fields) {
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(field->lineEdit(), text);
        }
        QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
        AppDialogView *welcome = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((welcome = window_->findChild<AppDialogView *>()), screen_test::networkWaitMs);
        QVERIFY2(welcome->accessibleDescription().startsWith(QLatin1String("Welcome Back")),
                 qPrintable(welcome->accessibleDescription()));
        visit(QStringLiteral("/login/welcome"), welcome); // greets the agent by the name the server gave
        QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->buttonRect().center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<DashboardLayoutScreen *>(), screen_test::networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(currentUserPermissions().value().contains(QStringLiteral("calllogs.browse")),
                                 screen_test::networkWaitMs);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!knownMarkers().isEmpty());
        server_.loadFixtures(markupFixtures());
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        StartupHooks startup;
        installApplicationHooks(startup, SessionHooks::instance());
        WindowManager::setInstance(&windowManager_);
        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        SessionHooks::instance().registerSip = [](QString, QString) -> QCoro::Task<void> { co_return; };
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        // Wide enough for the phone panel to keep its history column, whose rows are server text too.
        root_ = settings_test::showRootView(window_, windowManager_, {1920, 1080}, QStringLiteral("/login"));
        signIn(QStringLiteral("walker@acme.test"), QStringLiteral("Walker#1009"));

        screen_walk::Walk walk(root_);
        const auto visitor = [this](const QString &screen, QWidget *view) { visit(screen, view); };
        walk.sections(visitor, screen_test::networkWaitMs);
        QVERIFY(!QTest::currentTestFailed());
        // The splash screen opens the workspace again by itself after a while, over whatever is shown then.
        walk.routes(visitor, {QStringLiteral("/")});
        visited_ = walk.visited();
        skipped_ = walk.skipped();
        qInfo().noquote() << "not walked:" << skipped_.join(QStringLiteral("; "));
    }

    void cleanupTestCase() {
        delete root_;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    void theWalkKnowsEveryScreenItReached() {
        QStringList unknown;
        for (const QString &screen : visited_)
            if (!expectedMarkers().count(screen))
                unknown << screen;
        QVERIFY2(unknown.isEmpty(),
                 qPrintable(QStringLiteral("screens without a row of expected markers: ") + unknown.join(u' ')));
    }

    void eachScreenShowsServerTextAsText_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("markers");
        for (const auto &[screen, markers] : expectedMarkers())
            QTest::newRow(qPrintable(screen)) << screen << markers;
    }

    void eachScreenShowsServerTextAsText() {
        QFETCH(QString, screen);
        QFETCH(QStringList, markers);
        QVERIFY2(seen_.count(screen), qPrintable(screen + QStringLiteral(" was not reached")));
        const PlainTextScreen &seen = seen_.at(screen);
        QStringList missing;
        for (const QString &marker : markers)
            if (!seen.markers.contains(marker))
                missing << marker;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not shown: ") + missing.join(u' ')));
        QVERIFY2(seen.renderings.isEmpty(),
                 qPrintable(QStringLiteral("%1 places render markup:\n  ").arg(seen.renderings.size()) +
                            seen.renderings.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(PlainTextGuardTest)
#include "test_plain_text_guard.moc"
