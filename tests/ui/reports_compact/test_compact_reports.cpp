/*
 * Runs the compact performance, attendance and traffic report pages in a phone-sized window
 * against a local test server, and checks what they draw, what they request and how they show
 * failures. The tests share one server and one window. Before each test a numbered marker request
 * goes to the server, and the request log is read only from that marker on, so earlier tests'
 * traffic does not count. A typical test scripts an answer as a fault, opens a route, waits for
 * the page's cubit or the request log, lets the queued drawing run and then reads widgets by
 * object name. The page, the service domain and an open sheet are cleared away after each test,
 * since they would outlive it.
 */
#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/mobile_attendance_dashboard.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/mobile_performance_dashboard.h"
#include "Features/reporting_features/performance_features/presentation/out_performance_view.h"
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"
#include "Features/reporting_features/shared/presentation/mobile_filter_sheet.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "Features/reporting_features/traffic_display/presentation/mobile_traffic_dashboard.h"
#include "core/app/app_environment.h"
#include "core/di/injection_container.h"
#include "core/localization/localizations_scope.h"
#include "core/routing/app_router.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/run_detached.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/platform_utils.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/screen_test.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace kivora::reports_compact {

namespace {

// The widgets of type T under root (the dashboards' parts carry no meta-object of their own).
template <typename T>
QList<T *> compactReportWidgets(const QWidget *root, const QString &name = {}) {
    QList<T *> found;
    // A null name matches every child. The search goes through QWidget and then dynamic_cast,
    // because findChildren<T>() needs a meta-object on T. isVisibleTo(root) drops parts hidden
    // below root but does not depend on root itself being on screen.
    for (QWidget *child : root->findChildren<QWidget *>(name))
        if (auto *typed = dynamic_cast<T *>(child); typed && typed->isVisibleTo(root))
            found << typed;
    return found;
}

// A missing label and an empty one both give an empty string, so a comparison with some expected
// text also proves that the label is there.
QString compactLabelText(const QWidget *root, const QString &name) {
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// Hidden widgets are left out and the names keep the order in which findChildren() returns the
// widgets; the tests compare whole lists, so that order counts.
QStringList compactAccessibleNames(const QWidget *root, const QString &name) {
    QStringList names;
    for (QWidget *widget : compactReportWidgets<QWidget>(root, name))
        names << widget->accessibleName();
    return names;
}

// An attendance summary of count agents; productivity falls with the index unless flat.
QByteArray compactSummaryBody(int count, bool flat) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // Agent A has 3600 s, written "00:60:00", agent B 3300 s, "00:55:00", and the ninth 1200
        // s, "00:20:00". Without flat the count must stay at 13 or below: the fourteenth agent
        // would get 3600 - 13 * 300 = -300 s.
        const int reachable = flat ? 0 : 3600 - i * 300;
        list.push_back(
            {{"name", "Agent " + std::string(1, char('A' + i))},
             {"email", "a" + std::to_string(i) + "@acme.test"},
             {"logged_in_time", "01:00:00"},
             {"reachable_time", QStringLiteral("00:%1:00").arg(reachable / 60, 2, 10, QLatin1Char('0')).toStdString()},
             {"pause_time", "00:10:00"}});
    }
    return QByteArray::fromStdString(Json{{"data", {{"summary", list}}}}.dump());
}

// An inbound report of agents agents (one call each more than the next) and a 90/0/10 outcome split.
QByteArray compactInboundBody(int agents) {
    // The overall figures are fixed and not the sum of the agents: twelve agents have 40 down to
    // 29 calls, 414 together, beside an overall total of 100. A test that expects 100 therefore
    // shows that the page reads the overall field.
    Json map = Json::object();
    for (int i = 0; i < agents; ++i)
        map["Agent " + std::to_string(i + 1)] = {{"agent_calls", 40 - i}, {"agent_talk_time", 3900}};
    return QByteArray::fromStdString(Json{
        {"status", true},
        {"data",
         {{"report",
           {{"overall_total_calls", 100},
            {"overall_answered_calls", 90},
            {"overall_dropped_calls", 0},
            {"overall_failover_calls", 10},
            {"agents", map}}}}}}.dump());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls init() and cleanup()
// around every data row, not just around every function. Each row thus gets its own marker,
// sign-in and empty window.
class CompactReportsTest : public QObject {
    Q_OBJECT

    CrmTestServer server_;
    // Made in initTestCase() and deleted in cleanupTestCase(). Pages put in its layout become its
    // children.
    QWidget *window_ = nullptr;
    // Raised by init() before each row, so no two marker paths are the same and targets() finds
    // the current one.
    int testNumber_ = 0;

    // Requests under /api/reporting/ for the endpoint that came after the current marker. The log
    // is read anew on each call, so a test can poll it, or take its size before an action and
    // compare afterwards.
    QStringList targets(const char *endpoint) const {
        return server_.targetsAfter(QStringLiteral("/api/test-marker/%1").arg(testNumber_),
                                    QStringLiteral("/api/reporting/"), QLatin1String(endpoint));
    }

    // The route's page in the phone-sized window.
    QWidget *openRoute(const QString &route, std::optional<RouteArguments> arguments = std::nullopt) {
        // Adding the page to the layout gives it the window as parent; cleanup() deletes it, so
        // callers must not. The pointer is valid only until the end of the test.
        QWidget *page = AppRouter::generateRoute({route, std::move(arguments)})->buildPage();
        window_->layout()->addWidget(page);
        page->show();
        return page;
    }

    // The dashboards draw a state holder's change on a later turn (a queued call): once the state
    // a test waited for is there, that turn runs before the test reads the view.
    static void drawn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // Does nothing unless the screenshot directory is set, so ordinary runs write no files. The
    // second picture grabs the content widget itself, which can be taller than the part the window
    // shows. A failing QVERIFY here leaves only save(); the calling test goes on, though it is
    // marked as failed.
    void save(const QString &name) {
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(window_->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
        if (auto *content = window_->findChild<QWidget *>(QStringLiteral("compactDashboardContent")))
            QVERIFY(content->grab().save(QDir(dir).filePath(name + QStringLiteral("_full.png"))));
    }

    // A sheet opened by chip, once it shows.
    MobileFilterSheet *sheetFrom(MobileFilterChip *chip) {
        screen_test::click(chip);
        MobileFilterSheet *sheet = nullptr;
        // QTRY_VERIFY contains a plain "return;", which does not compile in a function that
        // returns a pointer, so it sits in a lambda of its own. On a timeout the failure is
        // recorded and the sheet stays null.
        [&] { QTRY_VERIFY((sheet = MobileFilterSheet::openSheet(window_))); }();
        return sheet;
    }

    // The texts of the message bars on view.
    QStringList barTexts() const {
        QStringList texts;
        for (const MessageBarArea *bar : window_->findChildren<MessageBarArea *>())
            if (bar->isShowingBar())
                texts << bar->text();
        return texts;
    }

    // Gives null while no visible chip has exactly this text. A chip takes the text of its picked
    // entry, so the tests poll this function to learn that a pick has been applied.
    MobileFilterChip *chipLabelled(const QString &label) {
        for (MobileFilterChip *chip : compactReportWidgets<MobileFilterChip>(window_))
            if (chip->text() == label)
                return chip;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // The server has to run before the injector is set up and before init() signs in. Compact
        // screens are forced on before any route is built, because the tests look for the mobile
        // dashboards inside the pages.
        server_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        PlatformUtils::forceCompactScreens(true);
        server_test::await(setupInjector());
        // The scope is a child of the window and set to English, and the expected texts in the
        // tests are English. It is in place before any page is added.
        window_ = new QWidget;
        (new LocalizationsScope(window_))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        window_->resize(400, 820);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanupTestCase() {
        // Takes the layout, the localization scope and any remaining page with it, as they are the
        // window's children.
        delete window_;
        PlatformUtils::forceCompactScreens(false);
    }

    void init() {
        // Faults go first: one left by the previous test, such as those added with a count of -1,
        // could otherwise still be in place during this setup.
        server_.server.clearFaults();
        server_.signIn();
        // The saved filter outlives a page, and outboundRetryKeepsFilters() even writes one. Left
        // in place it would narrow the next test's first request.
        server_test::await(SharedPref::preferences().removePreference(PerformanceService::lastFilterKey));
        HttpClient plain;
        // The answer does not matter, only the entry in the server's request log. The call is
        // awaited, so the marker is logged before a page can send anything, and the error for the
        // unknown path is swallowed.
        try {
            server_test::await(plain.get(QUrl(
                QStringLiteral("http://acme.localhost:%1/api/test-marker/%2").arg(server_.port).arg(++testNumber_))));
        } catch (...) { // 404 by design
        }
    }

    void cleanup() {
        // Only a test that changed the domain pays for a new API service. The reset follows the
        // change, as it does where the test sets the bad domain.
        if (ServerConfig::serviceDomain() != server_.domain()) {
            ServerConfig::setServiceDomain(server_.domain());
            resetApiService();
        }
        // takeAt(0) hands over the layout item but not its widget, so both are deleted. Deleting
        // at once, not with deleteLater(), means the page is gone before the next row looks up
        // widgets by name.
        while (QLayoutItem *item = window_->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // A test that stops halfway can leave its sheet open, and the next call of openSheet()
        // would then return that old one.
        if (MobileFilterSheet *sheet = MobileFilterSheet::openSheet(window_))
            delete sheet;
    }

    // Headline and colour change at different rates, so the rows sit on both sets of limits. 0.65
    // and 0.70 share a headline, but the gauge goes from amber to green between them; 0.39 and
    // 0.40 show that 0.40 itself belongs to the higher grade. Zero has its own headline but the
    // same red as a low rate.
    void performanceGrades_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("gauge");
        QTest::newRow("none") << 0.0 << "No activity yet"
                              << "#ef4444";
        QTest::newRow("0.39") << 0.39 << "Low performance"
                              << "#ef4444";
        QTest::newRow("0.40") << 0.40 << "Needs attention"
                              << "#f59e0b";
        QTest::newRow("0.65") << 0.65 << "Healthy performance"
                              << "#f59e0b";
        QTest::newRow("0.70") << 0.70 << "Healthy performance"
                              << "#22c55e";
        QTest::newRow("0.85") << 0.85 << "Excellent performance"
                              << "#22c55e";
    }
    void performanceGrades() {
        QFETCH(double, rate);
        QTEST(mobile_performance::headline(rate), "headline");
        // QColor::name() gives "#rrggbb" in lower case, so the expected colours have to be written
        // that way too.
        QTEST(mobile_performance::gaugeColour(rate).name(), "gauge");
    }

    // The same rates as for performance, with other words only in the healthy grade; the top one
    // still reads "Excellent performance". The low row is 0.2, so this table does not pin the
    // exact limit below 0.4, as 0.39 does for performance.
    void trafficGrades_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("ring");
        QTest::newRow("0") << 0.0 << "No activity yet"
                           << "#ef4444";
        QTest::newRow("0.2") << 0.2 << "Low performance"
                             << "#ef4444";
        QTest::newRow("0.4") << 0.4 << "Needs attention"
                             << "#f59e0b";
        QTest::newRow("0.65") << 0.65 << "Healthy traffic"
                              << "#f59e0b";
        QTest::newRow("0.7") << 0.7 << "Healthy traffic"
                             << "#22c55e";
        QTest::newRow("0.85") << 0.85 << "Excellent performance"
                              << "#22c55e";
    }
    void trafficGrades() {
        QFETCH(double, rate);
        QTEST(mobile_traffic::trafficGrade(rate).headline, "headline");
        QTEST(mobile_traffic::trafficGrade(rate).colour.name(), "ring");
    }

    // The formatters are called while the table is built, so one comparison in texts() serves
    // functions with quite different arguments.
    void texts_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // Minutes do not roll over into hours here: 3725 = 62 * 60 + 5. secondsToHm() further down
        // does split off hours.
        QTest::newRow("3725 s") << outPerformanceDuration(QStringLiteral("3725")) << "62m 5s";
        QTest::newRow("59 s") << outPerformanceDuration(QStringLiteral("59")) << "59s";
        QTest::newRow("60 s") << outPerformanceDuration(QStringLiteral("60")) << "1m 0s";
        QTest::newRow("empty") << outPerformanceDuration(QString()) << "0s";
        // Text that is not a plain number of seconds passes through unchanged, so a value already
        // formatted as "1:05" stays readable.
        QTest::newRow("not a number") << outPerformanceDuration(QStringLiteral("1:05")) << "1:05";
        // Zero gives a dash, while 59 s is cut down to "0m". The two stay distinct: no time at
        // all, and some time but less than a minute.
        QTest::newRow("hm 0") << mobile_performance::secondsToHm(0) << "—";
        QTest::newRow("hm 59") << mobile_performance::secondsToHm(59) << "0m";
        QTest::newRow("hm 3600") << mobile_performance::secondsToHm(3600) << "1h 0m";
        // Ten characters is the longest label kept whole. The eleventh is replaced by the
        // ellipsis, so a shortened label is itself eleven characters long.
        QTest::newRow("label 10") << mobile_traffic::shortLabel(QStringLiteral("abcdefghij")) << "abcdefghij";
        QTest::newRow("label 11") << mobile_traffic::shortLabel(QStringLiteral("abcdefghijk")) << "abcdefghij…";
        const QDateTime march5(QDate(2024, 3, 5), QTime(0, 0));
        // Only the day counts: 00:00 and 23:59 on March 5 collapse to a single date.
        QTest::newRow("range same day") << mobileFilterShortRange(march5, QDateTime(QDate(2024, 3, 5), QTime(23, 59)))
                                        << "Mar 5";
        // The year is not shown even when the range crosses it. A QDateTime made from a valid date
        // and a null time starts at midnight.
        QTest::newRow("range over new year")
            << mobileFilterShortRange(QDateTime(QDate(2023, 12, 28), QTime()), QDateTime(QDate(2024, 1, 3), QTime()))
            << "Dec 28 → Jan 3";
        QTest::newRow("range open") << mobileFilterShortRange(march5, std::nullopt) << "Mar 5";
        // Leading and doubled spaces make no empty words, only the first two words count, and the
        // letters come out in upper case; "smith" adds nothing.
        QTest::newRow("initials") << compact_report::initials(QStringLiteral("  mary  ann smith ")) << "MA";
        QTest::newRow("initials none") << compact_report::initials(QStringLiteral("  ")) << "?";
        // The panel's texts are read as written: no shift to or from UTC.
        QTest::newRow("panel date") << compact_report::readPanelDate(QStringLiteral("2024-3-9 23:59:59"))
                                           ->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                    << "2024-03-09 23:59:59";
    }
    void texts() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void attendanceRankingTies() {
        using attendance::AgentAttendanceSummary;
        // Bob stands before amy in the input, so a sort that stopped at the reachable time and
        // kept the input order would fail. So would a case-sensitive comparison of names, since
        // "B" sorts before "a".
        const QList<AgentAttendanceSummary> rows = {{"zed", "", 0, 0, 100, 0},
                                                    {"Bob", "", 100, 0, 100, 0},
                                                    {"amy", "", 100, 0, 100, 0},
                                                    {"Cat", "", 50, 0, 50, 0}};
        QStringList order;
        for (const auto &row : mobile_attendance::ranked(rows))
            order << row.name;
        // zed: 100 %; Bob, amy and Cat at 50 %: Bob and amy have more reachable time, then by name in any case.
        QCOMPARE(order, (QStringList{"zed", "amy", "Bob", "Cat"}));
    }

    // Six and seven options lie on either side of the point where the search field appears. An
    // empty close value means that the row ends by picking an entry; the others must close the
    // sheet without a pick.
    void filterSheet_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("close"); // "", "button", "barrier", "escape", "drag"
        const QStringList six = {"All agents", "ALICE", "Bob", "Carl", "Dina", "Eve"};
        QTest::newRow("six: no search, all shown, picks") << 6 << QString() << six << QString();
        // " Ali " finds ALICE by its label and Finn only by its third value, "Ali@x", so the
        // search covers both texts. "All agents" does not match and drops out of the list.
        QTest::newRow("seven: search trims and ignores case")
            << 7 << " Ali " << QStringList{"ALICE", "Finn"} << QString();
        QTest::newRow("nothing matches") << 7 << "zzz" << QStringList{} << "button";
        QTest::newRow("barrier closes") << 6 << QString() << six << "barrier";
        QTest::newRow("escape closes") << 6 << QString() << six << "escape";
        QTest::newRow("dragging down closes") << 6 << QString() << six << "drag";
    }
    void filterSheet() {
        QFETCH(int, count);
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QFETCH(QString, close);
        QList<MobileFilterOption> options = {{std::nullopt, QStringLiteral("All agents"), {}},
                                             {QStringLiteral("1"), QStringLiteral("ALICE"), QStringLiteral("a@x")},
                                             {QStringLiteral("2"), QStringLiteral("Bob"), {}},
                                             {QStringLiteral("3"), QStringLiteral("Carl"), {}},
                                             {QStringLiteral("4"), QStringLiteral("Dina"), {}},
                                             {QStringLiteral("5"), QStringLiteral("Eve"), {}},
                                             {QStringLiteral("6"), QStringLiteral("Finn"), QStringLiteral("Ali@x")}};
        // The list holds seven entries; a count of 6 cuts off Finn, the last one.
        options = options.mid(0, count);
        // Picks are collected in a list because picking "All agents" reports nullopt: one entry
        // holding nullopt is a pick, an empty list is none.
        QList<std::optional<QString>> picks;
        bool done = false;
        MobileFilterSheetConfig config{
            QStringLiteral("Pick agent"), options, std::nullopt,
            QColor(0x63, 0x66, 0xF1),     false,   [&picks](const std::optional<QString> &value) { picks << value; }};
        // The config is a named local: an aggregate made inside co_await is destroyed twice on g++ 12.
        auto shown = [&]() -> QCoro::Task<void> {
            // The coroutine reaches config, done and picks through the closure, so shown must be a
            // named local as well. It and they have to live until the sheet has closed, which is
            // why both ways out of the test wait for done.
            co_await showMobileFilterSheet(window_, config);
            done = true;
        };
        runDetached(shown());
        // There is no waiting here: the detached coroutine runs straight on to its first
        // suspension, so the sheet has to be open as soon as runDetached() returns.
        MobileFilterSheet *sheet = MobileFilterSheet::openSheet(window_);
        QVERIFY(sheet);
        QCOMPARE(sheet->heightFraction(), 0.6);
        QCOMPARE(sheet->searchField() != nullptr, count >= 7);
        // The rows are read directly after the text is set, so the sheet has to filter in the same
        // turn, with no delay after typing.
        if (sheet->searchField())
            sheet->searchField()->setText(query);
        QCOMPARE(sheet->rowLabels(), rows);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheetNoMatches")) != nullptr, rows.isEmpty());
        if (close.isEmpty()) {
            // With no filter set the "all" entry is the marked one; a tap closes, then picks.
            screen_test::click(
                sheet->row(rows.first() == u"ALICE" ? QStringLiteral("ALICE") : QStringLiteral("All agents")));
            QTRY_VERIFY(done);
            QCOMPARE(picks.size(), 1);
            // With the search for "Ali" the first row is ALICE and the pick is its value "1"; with
            // the six entries unfiltered it is "All agents", whose value is nullopt.
            QCOMPARE(picks.first(), rows.first() == u"ALICE" ? std::optional(QStringLiteral("1")) : std::nullopt);
            return;
        }
        // A drag far beyond the window stops at the upper limit of 0.92. Letting go there must
        // leave the sheet open, because each of the closing ways below still needs it.
        sheet->dragBy(-1000);
        QCOMPARE(sheet->heightFraction(), 0.92);
        sheet->endDrag();
        // The barrier click is given in the sheet widget's own coordinates, close to its top left
        // corner, and is made with the panel at its full height of 0.92. A click there must still
        // count as outside the panel.
        if (close == u"button")
            screen_test::click(sheet->closeButton());
        else if (close == u"barrier")
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        else if (close == u"escape")
            QTest::keyClick(sheet, Qt::Key_Escape);
        else {
            // The drag down stops at the lower limit of 0.40. It is letting go at that height that
            // closes the sheet, not the movement.
            sheet->dragBy(800);
            QCOMPARE(sheet->heightFraction(), 0.40);
            sheet->endDrag();
        }
        // done is awaited first: once the coroutine has ended no late pick can arrive, so an empty
        // list is final. It also shows that closing without a pick resumes the awaiting caller.
        QTRY_VERIFY(done);
        QVERIFY(picks.isEmpty());
    }

    void performanceDashboard() {
        // A fault with status 200 serves as a scripted answer, so the figures below come from
        // compactInboundBody() and not from the server's own data.
        server_.fault(QStringLiteral("/api/reporting/performance"), 200, compactInboundBody(12));
        QWidget *page = openRoute(QStringLiteral("/performanceReport"));
        auto *dashboard = page->findChild<MobilePerformanceDashboard *>();
        QVERIFY(dashboard);
        auto *cubit = static_cast<PerformancePage *>(page)->cubit();
        // The agent list is awaited as well as the report, because the sheet opened further down
        // takes its names from it.
        QTRY_VERIFY_WITH_TIMEOUT(!cubit->state().isLoading && cubit->state().agentUserList, screen_test::networkWaitMs);
        drawn();
        // 90 answered calls of 100 give a rate of 0.90, above the 0.85 that performanceGrades()
        // expects to be called excellent.
        QCOMPARE(compactLabelText(page, QStringLiteral("heroHeadline")), QStringLiteral("Excellent performance"));
        QCOMPARE(compactLabelText(page, QStringLiteral("heroSummary")), QStringLiteral("100 total calls • 12 agents"));
        // The 90/0/10 split: the legend keeps every outcome and the bar a sliver for the empty one.
        auto *breakdown = page->findChild<QWidget *>(QStringLiteral("perfBreakdownCard"));
        // The null name collects every visible widget in the card; filtering for "%" leaves just
        // the legend entries, which carry a share in their accessible name.
        QCOMPARE(compactAccessibleNames(breakdown, QString()).filter(QStringLiteral("%")),
                 (QStringList{"Answered  90%", "Dropped  0%", "Failover  10%"}));
        auto *bar = breakdown->findChild<compact_report::CompactBar *>(QStringLiteral("perfBreakdownBar"));
        QVERIFY(bar->widths().at(1) > 0);
        auto *board = page->findChild<ReportSectionCard *>(QStringLiteral("perfLeaderboard"));
        QCOMPARE(board->subtitle(), QStringLiteral("12 agents · sorted by total calls"));
        // The list stops at eight rows while the subtitle above counts all twelve agents.
        QCOMPARE(compactReportWidgets<QWidget>(board, QStringLiteral("perfListRow")).size(), 8);
        save(QStringLiteral("performance_in_light_en"));

        // The agent sheet applies its pick to the next request.
        MobileFilterSheet *sheet = sheetFrom(chipLabelled(QStringLiteral("All agents")));
        QCOMPARE(sheet->rowLabels().first(), QStringLiteral("All agents"));
        screen_test::click(sheet->row(QStringLiteral("Omar Khalil")));
        // Waiting for the chip alone would be too early: its text can change before the answer is
        // in, and the next check reads the last request sent.
        QTRY_VERIFY_WITH_TIMEOUT(chipLabelled(QStringLiteral("Omar Khalil")) && !cubit->state().isLoading,
                                 screen_test::networkWaitMs);
        QVERIFY(chipLabelled(QStringLiteral("Omar Khalil"))->isActive());
        QCOMPARE(CrmTestServer::queryValue(targets("performance").last(), "user_ext"), QStringLiteral("1002"));
        // Picking "All agents" clears only that filter.
        screen_test::click(sheetFrom(chipLabelled(QStringLiteral("Omar Khalil")))->row(QStringLiteral("All agents")));
        QTRY_VERIFY_WITH_TIMEOUT(chipLabelled(QStringLiteral("All agents")) && !cubit->state().isLoading,
                                 screen_test::networkWaitMs);
        QVERIFY(!chipLabelled(QStringLiteral("All agents"))->isActive());
        QCOMPARE(CrmTestServer::queryValue(targets("performance").last(), "user_ext"), QStringLiteral("<none>"));
    }

    // A report that fails to load says so in the snack bar, whichever direction the dashboard shows.
    void reportFailuresReachTheSnackBar_data() {
        QTest::addColumn<bool>("outbound");
        QTest::newRow("inbound") << false;
        QTest::newRow("outbound") << true;
    }
    void reportFailuresReachTheSnackBar() {
        QFETCH(bool, outbound);
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path =
            outbound ? QStringLiteral("/api/reporting/outPerformance") : QStringLiteral("/api/reporting/performance");
        fault.body = R"({"message":"Report database offline"})";
        // This fault goes straight to the server with a count of -1, so that it is not used up by
        // a single request as a scripted answer is.
        fault.count = -1;
        server_.server.addFault(fault);
        QWidget *page = openRoute(QStringLiteral("/performanceReport"),
                                  RouteArguments{{QStringLiteral("initialOutbound"), outbound}});
        QVERIFY(page->findChild<MobilePerformanceDashboard *>());
        auto *cubit = static_cast<PerformancePage *>(page)->cubit();
        // A function and not a value, so that each round of the wait reads the cubit's current
        // state; a copy taken here would stay empty. Each direction keeps its error in a field of
        // its own.
        const auto failure = [cubit, outbound] {
            return outbound ? cubit->state().outboundError : cubit->state().inboundError;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failure() && !cubit->state().isLoading, screen_test::networkWaitMs);
        QVERIFY(!failure()->isEmpty());
        // The bar can come up on a later turn than the state change, hence a second wait. It must
        // show exactly the text the cubit holds.
        QTRY_VERIFY(barTexts().contains(*failure()));
    }

    // A refresh that fails again says so again, on every compact report: the second failure has the first one's
    // text and is still a new failure. It holds for a failure the server sends and for one that comes before any
    // request leaves, in the same turn as the load's start, so that a view reading the holder on a later turn
    // would never see that start.
    void aRefreshThatFailsAgainSaysSoAgain_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("beforeAnyRequest");
        const QList<std::pair<QString, QString>> pages = {
            {QStringLiteral("/performanceReport"), QStringLiteral("performance")},
            {QStringLiteral("/attendanceReport"), QStringLiteral("attendance/summary")},
            {QStringLiteral("/trafficReport"), QStringLiteral("inDist")}};
        for (const auto &[route, endpoint] : pages) {
            // Cuts the leading slash and the six letters of "Report": "/performanceReport" becomes
            // "performance". It only names the data row.
            const QByteArray name = route.mid(1).chopped(6).toUtf8();
            QTest::addRow("%s, refused by the server", name.constData()) << route << endpoint << false;
            QTest::addRow("%s, failing before any request", name.constData()) << route << endpoint << true;
        }
    }
    void aRefreshThatFailsAgainSaysSoAgain() {
        QFETCH(QString, route);
        QFETCH(QString, endpoint);
        QFETCH(bool, beforeAnyRequest);
        const QByteArray path = endpoint.toUtf8();
        if (beforeAnyRequest) {
            // A service domain no address can be made of (its port is out of range): every request fails as it
            // is built, before the load waits for anything. cleanup() puts the server's domain back.
            ServerConfig::setServiceDomain(QStringLiteral("localhost:99999"));
            resetApiService();
        }
        QWidget *page = openRoute(route);
        // The opening load's request has to reach the server before the fault is added, because
        // the fault is meant for the two refreshes below.
        if (!beforeAnyRequest) {
            QTRY_VERIFY_WITH_TIMEOUT(!targets(path.constData()).isEmpty(), screen_test::networkWaitMs);
            DevFault fault;
            fault.tenant = QStringLiteral("acme");
            fault.path = QStringLiteral("/api/reporting/") + endpoint;
            fault.body = R"({"message":"Report database offline"})";
            fault.count = -1;
            server_.server.addFault(fault);
        }
        // The attendance page shows its failure in a banner, kept while its part loads again: a banner drawn from
        // the refresh's loading state still shows the earlier failure. Only a drawing of a state in which the
        // summary load has ended shows the refresh's own: each is read right after the page draws it (this
        // follower is queued behind the page's own).
        auto *attendance = page->findChild<MobileAttendanceDashboard *>();
        // findChild() searches below the page and never returns the page itself, so the case where
        // the dashboard is the page needs its own cast. On the other two reports this stays null,
        // and the message bars are judged instead.
        if (!attendance)
            attendance = qobject_cast<MobileAttendanceDashboard *>(page);
        int endedFailuresDrawn = 0;
        // Context object of the connection. It is declared after the counter and the pointers the
        // lambda refers to, so it is destroyed before them and ends the connection while they are
        // still valid, also when a check returns early.
        QObject drawings;
        if (attendance)
            connect(
                attendance->cubit(), &CubitBase::stateChanged, &drawings,
                [&] {
                    const WindowsAttendanceState &state = attendance->cubit()->state();
                    auto *banner = page->findChild<QLabel *>(QStringLiteral("attendanceErrorBanner"));
                    if (!state.isSummaryLoading && state.summaryFailure && banner && banner->isVisible() &&
                        banner->text() == *state.summaryFailure)
                        ++endedFailuresDrawn;
                },
                Qt::QueuedConnection);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Without this the bar from the first attempt would still be on view and the second
            // attempt would pass on it.
            for (MessageBarArea *bar : window_->findChildren<MessageBarArea *>())
                bar->dismiss();
            QVERIFY(barTexts().isEmpty());
            // Both counts are taken before the click, so each attempt has to bring its own request
            // and its own drawing; those of the previous attempt do not count.
            const int drawnBefore = endedFailuresDrawn;
            const qsizetype before = targets(path.constData()).size();
            screen_test::click(page->findChild<QAbstractButton *>(QStringLiteral("heroRefresh")));
            if (!beforeAnyRequest)
                QTRY_VERIFY_WITH_TIMEOUT(targets(path.constData()).size() > before, screen_test::networkWaitMs);
            // The attendance page is judged by a banner drawn after its load ended, the other two
            // by any bar on view, which can only be new because all were dismissed. The attempt
            // number in the message tells which of the two refreshes stayed silent.
            QTRY_VERIFY2_WITH_TIMEOUT(attendance ? endedFailuresDrawn > drawnBefore : !barTexts().isEmpty(),
                                      qPrintable(QStringLiteral("attempt %1").arg(attempt)),
                                      screen_test::networkWaitMs);
        }
        // Proves that the failure really came before sending: neither the opening load nor the two
        // refreshes reached the server.
        if (beforeAnyRequest)
            QVERIFY(targets(path.constData()).isEmpty());
    }

    // The queue chip is offered for outbound too: the outbound report it shows is narrowed to the queue.
    void outboundQueueChipNarrowsTheOutboundReport() {
        QWidget *page =
            openRoute(QStringLiteral("/performanceReport"), RouteArguments{{QStringLiteral("initialOutbound"), true}});
        auto *cubit = static_cast<PerformancePage *>(page)->cubit();
        // The groups fill the queue sheet, and the outbound request must already be in the log, so
        // that the count taken before the pick does not miss the opening load.
        QTRY_VERIFY_WITH_TIMEOUT(!cubit->state().isLoading && cubit->state().groupsList &&
                                     cubit->state().isOutPerformance && !targets("outPerformance").isEmpty(),
                                 screen_test::networkWaitMs);
        drawn();
        MobileFilterSheet *sheet = sheetFrom(chipLabelled(QStringLiteral("All queues")));
        // Taken after the sheet is open and before the pick, so the wait below needs a request
        // caused by the pick and last() cannot be the opening one.
        const qsizetype before = targets("outPerformance").size();
        screen_test::click(sheet->row(QStringLiteral("Sales")));
        QTRY_VERIFY_WITH_TIMEOUT(chipLabelled(QStringLiteral("Sales")) && !cubit->state().isLoading &&
                                     targets("outPerformance").size() > before,
                                 screen_test::networkWaitMs);
        QVERIFY(chipLabelled(QStringLiteral("Sales"))->isActive());
        QCOMPARE(CrmTestServer::queryValue(targets("outPerformance").last(), "group_ext"), QStringLiteral("5001"));
        // Refresh keeps the queue.
        const qsizetype shown = targets("outPerformance").size();
        screen_test::click(page->findChild<QAbstractButton *>(QStringLiteral("heroRefresh")));
        // The size is awaited before last() is read; otherwise the check of the queue could pass
        // on the request sent by the pick.
        QTRY_COMPARE_WITH_TIMEOUT(targets("outPerformance").size(), shown + 1, screen_test::networkWaitMs);
        QCOMPARE(CrmTestServer::queryValue(targets("outPerformance").last(), "group_ext"), QStringLiteral("5001"));
    }

    void outboundRetryKeepsFilters() {
        // Stored before the screen is built, because the screen is expected to start from it.
        // init() has already removed any earlier filter.
        server_test::await(SharedPref::preferences().setString(PerformanceService::lastFilterKey,
                                                               QStringLiteral(R"({"userExt":"1001"})")));
        // Several failures are queued because the screen may load more than once while it opens.
        // Those not used are cleared before the retry.
        for (int i = 0; i < 4; ++i)
            server_.fault(QStringLiteral("/api/reporting/outPerformance"), 500, R"({"message":"<b>down</b>"})");
        auto *page = new OutPerformanceScreen;
        window_->layout()->addWidget(page);
        page->show();
        QVERIFY(page->findChild<OutPerformanceView *>());
        QAbstractButton *retry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((retry = page->findChild<QAbstractButton *>(QStringLiteral("retryButton"))),
                                 screen_test::networkWaitMs);
        // The first retry button may belong to a load that ran before the saved filter was in the
        // state. The test therefore waits again until the load has ended with the filter present.
        QTRY_VERIFY_WITH_TIMEOUT(!page->cubit()->state().isLoading && page->cubit()->state().hasAgentFilter &&
                                     page->findChild<QAbstractButton *>(QStringLiteral("retryButton")),
                                 screen_test::networkWaitMs);
        // Looked up again because a further failure can rebuild the view, which would leave the
        // pointer from the first wait dangling.
        retry = page->findChild<QAbstractButton *>(QStringLiteral("retryButton"));
        server_.server.clearFaults();
        const qsizetype before = targets("outPerformance").size();
        screen_test::click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChildren<QWidget *>(QStringLiteral("outAgentCard")).size() > 0,
                                 screen_test::networkWaitMs);
        const QStringList sent = targets("outPerformance");
        // Retry sends a single request, and the saved agent has to be in it: the filter must
        // survive the failure.
        QCOMPARE(sent.size(), before + 1);
        QCOMPARE(CrmTestServer::queryValue(sent.last(), "user_ext"), QStringLiteral("1001"));
        save(QStringLiteral("out_performance_light_en"));
    }

    void attendanceCarousel_data() {
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("champion");
        QTest::newRow("ranked") << false << true;
        QTest::newRow("all at 0") << true << false;
    }
    void attendanceCarousel() {
        QFETCH(bool, flat);
        QFETCH(bool, champion);
        // Nine agents with falling reachable time, or with none at all when flat. The second case
        // leaves nobody to name as champion.
        server_.fault(QStringLiteral("/api/reporting/attendance/summary"), 200, compactSummaryBody(9, flat));
        QWidget *page = openRoute(QStringLiteral("/attendanceReport"));
        auto *dashboard = page->findChild<MobileAttendanceDashboard *>();
        QVERIFY(dashboard);
        QTRY_VERIFY_WITH_TIMEOUT(dashboard->cubit()->state().summary.size() == 9 &&
                                     !dashboard->cubit()->state().isSummaryLoading,
                                 screen_test::networkWaitMs);
        drawn();
        CompactCarousel *carousel = dashboard->carousel();
        // Nine agents make six pages, with one dot for each.
        QCOMPARE(carousel->pageCount(), 6);
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("carouselDots"))->findChildren<QLabel *>().size(), 6);
        auto *board = page->findChild<QWidget *>(QStringLiteral("attendanceLeaderboard"));
        // The first three ranks are medals and the rest plain numbers. The badges are there even
        // when all agents stand at 0, while the champion's card and chip are not.
        QCOMPARE(compactAccessibleNames(board, QStringLiteral("rankBadge")),
                 (QStringList{"medal 1", "medal 2", "medal 3", "4", "5", "6", "7", "8", "9"}));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("championCard")) != nullptr, champion);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("championChip")) != nullptr, champion);
        if (!flat)
            save(QStringLiteral("attendance_light_en"));
        // Turning the pages keeps the page through a rebuild.
        carousel->goToPage(2);
        QTRY_COMPARE(carousel->currentPage(), 2);
        runDetached(dashboard->cubit()->refresh());
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->cubit()->state().isSummaryLoading, screen_test::networkWaitMs);
        drawn();
        // The carousel is fetched from the dashboard again, since the redraw may have replaced the
        // one held in the local pointer.
        QTRY_COMPARE(dashboard->carousel()->currentPage(), 2);
    }

    void attendanceRetryKeepsGroup() {
        QWidget *page = openRoute(QStringLiteral("/attendanceReport"));
        auto *dashboard = page->findChild<MobileAttendanceDashboard *>();
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->cubit()->state().isSummaryLoading &&
                                     !dashboard->cubit()->state().groups.isEmpty(),
                                 screen_test::networkWaitMs);
        drawn();
        MobileFilterSheet *sheet = sheetFrom(chipLabelled(QStringLiteral("All groups")));
        // Name and id come from the loaded state and not from fixed texts, so the test works with
        // whichever group the server lists first. The id is made a string because it is compared
        // with a query value.
        const QString group = dashboard->cubit()->state().groups.first().name;
        const QString id = QString::number(dashboard->cubit()->state().groups.first().id);
        screen_test::click(sheet->row(group));
        // The filter's own reload must be answered first, or it would take the fault meant for Refresh.
        QTRY_VERIFY_WITH_TIMEOUT(chipLabelled(group) && !dashboard->cubit()->state().isSummaryLoading &&
                                     CrmTestServer::queryValue(targets("attendance/summary").last(), "group_ext") == id,
                                 screen_test::networkWaitMs);
        server_.fault(QStringLiteral("/api/reporting/attendance/summary"), 500, R"({"message":"down"})");
        screen_test::click(page->findChild<QAbstractButton *>(QStringLiteral("heroRefresh")));
        // The fault answers this one refresh. The chip must still carry the group afterwards: a
        // failed load must not reset the filter.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel *>(QStringLiteral("attendanceErrorBanner")),
                                 screen_test::networkWaitMs);
        QVERIFY(chipLabelled(group));
        QTRY_VERIFY(!dashboard->cubit()->state().isSummaryLoading);
        drawn();
        // No figures stand beside the failure: not the last answer's, and no zeros.
        QTRY_VERIFY(!page->findChild<QWidget *>(QStringLiteral("attendanceDistribution")));
        // With the fault used up, the second refresh reaches the server's normal answer. It must
        // ask for the same group again, and the figures must come back.
        const qsizetype before = targets("attendance/summary").size();
        screen_test::click(page->findChild<QAbstractButton *>(QStringLiteral("heroRefresh")));
        QTRY_COMPARE_WITH_TIMEOUT(targets("attendance/summary").size(), before + 1, screen_test::networkWaitMs);
        QCOMPARE(CrmTestServer::queryValue(targets("attendance/summary").last(), "group_ext"), id);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget *>(QStringLiteral("attendanceDistribution")),
                                 screen_test::networkWaitMs);
    }

    void trafficDashboard_data() {
        QTest::addColumn<bool>("outbound");
        QTest::newRow("inbound") << false;
        QTest::newRow("outbound") << true;
    }
    void trafficDashboard() {
        QFETCH(bool, outbound);
        QWidget *page =
            openRoute(QStringLiteral("/trafficReport"), RouteArguments{{QStringLiteral("initialOutbound"), outbound}});
        auto *dashboard = page->findChild<MobileTrafficDashboard *>();
        QVERIFY(dashboard);
        // The log is filtered by the endpoint of the shown direction, so the counts below say
        // nothing about requests for the other one.
        const char *endpoint = outbound ? "outDist" : "inDist";
        QTRY_VERIFY_WITH_TIMEOUT(targets(endpoint).size() == 1, screen_test::networkWaitMs);
        // The request appears in the log before its answer is drawn, so the test also waits for
        // the summary to leave its zero text.
        QTRY_VERIFY_WITH_TIMEOUT(compactLabelText(page, QStringLiteral("heroSummary")) != u"0 total calls",
                                 screen_test::networkWaitMs);
        QCOMPARE(compactLabelText(page, QStringLiteral("heroTitle")),
                 outbound ? QStringLiteral("Outbound Traffic") : QStringLiteral("Inbound Traffic"));
        // Switching the period changes the chart at once and asks nothing.
        dashboard->setPeriod(QStringLiteral("hours"));
        QCOMPARE(page->findChild<ReportSectionCard *>(QStringLiteral("trafficChartCard"))->subtitle(),
                 QStringLiteral("Per hour"));
        QVERIFY(page->findChildren<QWidget *>(QStringLiteral("trafficBreakdownTile")).size() <= 8);
        QCOMPARE(targets(endpoint).size(), 1);
        save(outbound ? QStringLiteral("traffic_out_light_en") : QStringLiteral("traffic_in_light_en"));
    }

    void pullEndsSpinner_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("waits");
        QTest::newRow("performance") << QStringLiteral("/performanceReport") << QStringLiteral("performance") << true;
        QTest::newRow("attendance") << QStringLiteral("/attendanceReport") << QStringLiteral("attendance/summary")
                                    << true;
        // Traffic starts its request on a pull like the others, but its spinner is expected to be
        // gone by the time pullToRefresh() returns.
        QTest::newRow("traffic") << QStringLiteral("/trafficReport") << QStringLiteral("inDist") << false;
    }
    void pullEndsSpinner() {
        QFETCH(QString, route);
        QFETCH(QString, endpoint);
        QFETCH(bool, waits);
        QWidget *page = openRoute(route);
        const QByteArray path = endpoint.toUtf8();
        // The opening request must be logged before the count is taken, or it would pass for the
        // one the pull causes.
        QTRY_VERIFY_WITH_TIMEOUT(!targets(path.constData()).isEmpty(), screen_test::networkWaitMs);
        auto *pull = page->findChild<crm_compact::PullList *>();
        QVERIFY(pull);
        const qsizetype before = targets(path.constData()).size();
        pull->pullToRefresh();
        // Read in the same turn as the pull, before any answer can be handled: a page that waits
        // for its load is still refreshing here. The new request is required in every case.
        QCOMPARE(pull->isRefreshing(), waits);
        QTRY_VERIFY_WITH_TIMEOUT(targets(path.constData()).size() > before, screen_test::networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pull->isRefreshing(), screen_test::networkWaitMs);
    }

    void pictures() {
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KIVORA_SCREENSHOT_DIR is not set");
        // Two themes, two directions and four pages make sixteen combinations. With 2.5 s for each
        // the test needs at least 40 s, so it is skipped unless a screenshot directory is set.
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                const QString tail = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light", language);
                for (const QString &route : {QStringLiteral("/performanceReport"), QStringLiteral("/attendanceReport"),
                                             QStringLiteral("/trafficReport"), QStringLiteral("/outPerformance")}) {
                    QWidget *page = nullptr;
                    if (route == u"/outPerformance") {
                        page = new OutPerformanceScreen;
                        window_->layout()->addWidget(page);
                        page->show();
                    } else {
                        page = openRoute(route);
                    }
                    // A fixed time instead of a condition, because the four pages share no state
                    // that tells when they are fully drawn.
                    QTest::qWait(2500);
                    // The route without its slash plus the tail gives names such as
                    // "performanceReport_dark_ar", so no combination overwrites another.
                    save(route.mid(1) + tail);
                    // Called by hand to remove the page before the next one is added to the same
                    // layout. Qt Test calls it once more after the test and then finds the layout
                    // empty.
                    cleanup();
                }
            }
        }
        // Theme and layout direction belong to the whole application and would otherwise carry
        // over into whatever runs later.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

} // namespace kivora::reports_compact

// The class with Q_OBJECT is declared in a .cpp file, so its generated meta-object code has to be
// included here, after the class; without it the program would not link.
QTEST_MAIN(kivora::reports_compact::CompactReportsTest)
#include "test_compact_reports.moc"
