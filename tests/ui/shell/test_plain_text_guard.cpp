#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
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

// What one screen is expected to show of the server's text.
struct ScreenExpectation {
    // The markers it shows once its server answers are in: their number is the walk's proof that it saw the
    // screen's server text, not an empty page.
    QStringList markers;
    // Why a screen shows no server text at all; it is read as it opens, without waiting for anything.
    QString noServerText;
};

ScreenExpectation shows(const char *words) { return {plainMarkers(words), {}}; }
ScreenExpectation showsNoServerText(const char *why) { return {{}, QString::fromLatin1(why)}; }

// The traffic reports show periods and counts; the periods' names are the server's, but the local server makes
// them from dates, not from a fixture's text.
const char *const trafficWhy = "periods and counts, the local server's periods named from dates";

// Every screen the walk reaches has a row. The phone panel's call history beside every section is no part of
// the section's screen. The performance reports ask for every day the server holds, so the fixtures' fixed
// days show; attendance repeats its fixture's day up to today.
const std::map<QString, ScreenExpectation> &expectedMarkers() {
    static const std::map<QString, ScreenExpectation> table = {
        {QStringLiteral("overview"), shows("MkBoardAgent MkBoardNumber MkStatus")},
        {QStringLiteral("leads"), shows("MkLeadName MkLeadEmail MkLeadPhone MkLeadStatus")},
        {QStringLiteral("leads/addLeadButton"), shows("MkLeadStatus MkOwner MkCountry")},
        {QStringLiteral("leads/editButton"),
         shows("MkLeadFirst MkLeadLast MkLeadName MkLeadEmail MkLeadPhone MkLeadCompany MkLeadStatus MkOwner "
               "MkCountry")},
        {QStringLiteral("leads/deleteButton"), shows("MkLeadName")},
        {QStringLiteral("contacts"), shows("MkContactName MkContactEmail MkContactPhone MkContactStatus")},
        {QStringLiteral("contacts/addContactButton"), shows("MkPanel MkContactStatus")},
        {QStringLiteral("contacts/editButton"),
         shows("MkContactFirst MkContactLast MkContactEmail MkContactPhone MkContactStatus MkCountry")},
        {QStringLiteral("contacts/deleteButton"), shows("MkContactName")},
        {QStringLiteral("tickets"), shows("MkTicketName MkTicketText MkTicketStatus")},
        {QStringLiteral("tickets/newTicketButton"), shows("MkTicketStatus MkPriority MkCategory MkOwner")},
        {QStringLiteral("tickets/editTicketButton"),
         shows("MkTicketName MkTicketText MkTicketStatus MkPriority MkCategory MkOwner")},
        {QStringLiteral("tickets/deleteTicketButton"), shows("MkTicketName")},
        {QStringLiteral("callLogs"), shows("MkHistoryNumber")},
        {QStringLiteral("callLogs/addCallLogButton"),
         showsNoServerText("a blank form; its lead picker asks as one types")},
        {QStringLiteral("callLogs/editButton"), shows("MkHistoryNumber")},
        {QStringLiteral("callLogs/deleteButton"), shows("MkHistoryNumber")},
        {QStringLiteral("answeredCalls"), shows("MkRecordAgent MkRecordQueue")},
        {QStringLiteral("answeredCalls/play"), shows("MkRecordAgent MkRecordQueue")},
        {QStringLiteral("missedCalls"), shows("MkRecordNumber MkRecordQueue")},
        {QStringLiteral("missedCalls/toggleDetails"), shows("MkRecordNumber MkRecordQueue MkRecordAgent")},
        {QStringLiteral("outboundCalls"), shows("MkRecordAgent")},
        {QStringLiteral("outboundCalls/play"), shows("MkRecordAgent")},
        {QStringLiteral("attendance"), shows("MkAttendAgent MkAttendGroup MkAttendReason")},
        {QStringLiteral("performance"), shows("MkPerfAgent MkPerfGroup")},
        {QStringLiteral("performanceIn"), shows("MkPerfAgent MkPerfGroup")},
        {QStringLiteral("performanceOut"), shows("MkPerfAgent")},
        {QStringLiteral("traffic"), showsNoServerText(trafficWhy)},
        {QStringLiteral("trafficIn"), showsNoServerText(trafficWhy)},
        {QStringLiteral("trafficOut"), showsNoServerText(trafficWhy)},
        {QStringLiteral("settings"), shows("MkAgentFirst MkAgentLast")},
        {QStringLiteral("/login"), showsNoServerText("the sign-in form, before any answer of the server's")},
        {QStringLiteral("/login/typed"), showsNoServerText("the sign-in form as the agent filled it in")},
        {QStringLiteral("/login/welcome"), shows("MkAgentFirst")},
        {QStringLiteral("/forgetPassword"), showsNoServerText("a form of the agent's own input")},
        {QStringLiteral("/verification"), showsNoServerText("a form of the agent's own input")},
        {QStringLiteral("/home"), shows("MkHistoryNumber MkHistoryContact MkHistoryLead MkBoardAgent MkBoardNumber")},
        {QStringLiteral("/qrScanner"), showsNoServerText("the camera's picture and fixed texts")},
        {QStringLiteral("/dashboardHome"), shows("MkBoardAgent MkBoardNumber")},
        {QStringLiteral("/displayLeads"), shows("MkLeadName MkLeadEmail MkLeadPhone MkLeadStatus")},
        {QStringLiteral("/displayLeads/crmListCard"),
         shows("MkLeadName MkLeadEmail MkLeadPhone MkLeadCompany MkLeadFirst MkLeadLast")},
        {QStringLiteral("/displayContacts"), shows("MkContactName MkContactEmail MkContactPhone MkContactStatus")},
        {QStringLiteral("/displayContacts/crmListCard"),
         shows("MkContactName MkContactEmail MkContactPhone MkContactFirst MkContactLast MkJobTitle MkCity MkPanel")},
        {QStringLiteral("/displayTickets"), shows("MkTicketName MkTicketStatus")},
        {QStringLiteral("/displayTickets/ticketListItem"), shows("MkTicketName MkTicketText MkTicketStatus")},
        {QStringLiteral("/answeredCalls"), shows("MkRecordAgent MkRecordQueue MkRecordDid")},
        {QStringLiteral("/answeredCalls/listenButton"), shows("MkRecordAgent MkRecordQueue MkRecordDid")},
        {QStringLiteral("/missedCalls"), shows("MkRecordNumber MkRecordQueue MkRecordAgent")},
        {QStringLiteral("/outboundCalls"), shows("MkRecordAgent")},
        {QStringLiteral("/outboundCalls/play"), shows("MkRecordAgent")},
        {QStringLiteral("/attendanceReport"), shows("MkAttendAgent MkAttendGroup MkAttendReason")},
        {QStringLiteral("/performanceReport"), shows("MkPerfAgent MkPerfGroup")},
        {QStringLiteral("/trafficReport"), showsNoServerText(trafficWhy)},
        {QStringLiteral("/profile"), showsNoServerText("fixed account cards")},
        {QStringLiteral("/settingsPanel"), showsNoServerText("the application's own settings")},
    };
    return table;
}

// Markers of fields that the fixtures carry but no screen shows, each with why. They stay in the fixtures, so
// a screen that starts showing one is read for markup too, and it then moves to that screen's row.
const std::map<QString, QString> &markersNoScreenShows() {
    static const std::map<QString, QString> table = {
        {QStringLiteral("MkBoardMessage"),
         QStringLiteral("the overview's answer message shows only on a refused refresh")},
        {QStringLiteral("MkBoardPause"), QStringLiteral("the overview reads no pause reason")},
        {QStringLiteral("MkCallLogNotes"), QStringLiteral("the CRM's unlisted call log opens only by its id")},
        {QStringLiteral("MkCallLogNumber"), QStringLiteral("the CRM's unlisted call log opens only by its id")},
        {QStringLiteral("MkCompany"), QStringLiteral("the local server hands out no tenant name")},
        {QStringLiteral("MkHistoryAccount"), QStringLiteral("the call history names a call's contact or lead")},
        {QStringLiteral("MkHistoryDeal"), QStringLiteral("the call history names a call's contact or lead")},
        {QStringLiteral("MkHistoryAgent"), QStringLiteral("the call history is the agent's own")},
        {QStringLiteral("MkSource"), QStringLiteral("contact sources show in a drop-down list the walk leaves closed")},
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
        // The welcome greets the agent by the name the server gave.
        if (screen == u"/login/welcome")
            QVERIFY2(view->accessibleDescription().startsWith(QLatin1String("Welcome Back")),
                     qPrintable(view->accessibleDescription()));
        const auto expected = expectedMarkers().find(screen);
        if (expected != expectedMarkers().end() && !expected->second.markers.isEmpty()) {
            // The screen's answers are in once all it shows of them is there.
            (void)QTest::qWaitFor(
                [&] {
                    const QSet<QString> shown = shownMarkers(view);
                    for (const QString &marker : expected->second.markers)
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
        const auto visitor = [this](const QString &screen, QWidget *view) { visit(screen, view); };
        screen_walk::signIn(root_,
                            {QStringLiteral("acme"), QStringLiteral("walker@acme.test"), QStringLiteral("Walker#1009")},
                            visitor, screen_test::networkWaitMs);
        QVERIFY(!QTest::currentTestFailed());

        screen_walk::Walk walk(root_);
        walk.sections(visitor, screen_test::networkWaitMs);
        QVERIFY(!QTest::currentTestFailed());
        // The splash screen opens the workspace again by itself after a while, over whatever is shown then.
        walk.routes(visitor, {QStringLiteral("/")}, screen_test::networkWaitMs);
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

    // A screen either shows server text, and the walk counts it there, or says why it shows none.
    void eachScreenExpectsServerTextOrSaysWhyNot() {
        QStringList silent;
        for (const auto &[screen, expected] : expectedMarkers())
            if (expected.markers.isEmpty() == expected.noServerText.isEmpty())
                silent << screen;
        QVERIFY2(silent.isEmpty(), qPrintable(QStringLiteral("screens expecting nothing without a reason, or both: ") +
                                              silent.join(u' ')));
    }

    // Each field the fixtures mark shows somewhere: one that stops showing fails here, not silently.
    void everyMarkerOfTheFixturesIsExpected() {
        QSet<QString> expected;
        for (const auto &[screen, expectation] : expectedMarkers())
            for (const QString &marker : expectation.markers)
                expected.insert(marker);
        QStringList unexpected;
        for (const QString &marker : knownMarkers())
            if (!expected.contains(marker) && !markersNoScreenShows().count(marker))
                unexpected << marker;
        unexpected.sort();
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable(QStringLiteral("markers no screen is expected to show: ") + unexpected.join(u' ')));
        // A marker said to show nowhere that a screen shows belongs to that screen's row.
        QStringList shownAfterAll;
        for (const auto &[screen, seen] : seen_)
            for (const QString &marker : seen.markers)
                if (markersNoScreenShows().count(marker))
                    shownAfterAll << screen + QLatin1Char(' ') + marker;
        QVERIFY2(shownAfterAll.isEmpty(), qPrintable(QStringLiteral("shown after all: ") + shownAfterAll.join(u' ')));
    }

    void eachScreenShowsServerTextAsText_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("markers");
        for (const auto &[screen, expected] : expectedMarkers())
            QTest::newRow(qPrintable(screen)) << screen << expected.markers;
    }

    void eachScreenShowsServerTextAsText() {
        QFETCH(QString, screen);
        QFETCH(QStringList, markers);
        QVERIFY2(seen_.count(screen), qPrintable(screen + QStringLiteral(" was not reached")));
        if (screen == u"/dashboardHome")
            QEXPECT_FAIL("", "the overview opened as a page alone shows none of its sections", Abort);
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
