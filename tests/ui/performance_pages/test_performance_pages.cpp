/*
 * Runs the inbound and outbound performance pages against a local test server and checks what they
 * show and which requests they send. A typical test stores a filter or hands the server a canned
 * answer, opens a page in the one shared window, waits until the page's cubit has settled, and
 * then reads widgets and recorded request targets. That order matters: an answer has to be in
 * place before the page or the Refresh click that asks for it. The server, the window and the
 * current page are shared by the tests; init() and cleanup() reset them around each one, and a
 * numbered marker request separates one test's traffic from the last. Free helpers build the JSON
 * answers and turn a report into sorted lines of text, so that a report updated in place can be
 * compared with one built from scratch.
 */
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/inbound_performance_report.h"
#include "Features/reporting_features/performance_features/presentation/outbound_performance_report.h"
#include "Features/reporting_features/performance_features/presentation/performance_filters.h"
#include "Features/reporting_features/performance_features/presentation/performance_look.h"
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"
#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "Features/reporting_features/shared/presentation/report_charts.h"
#include "Features/reporting_features/shared/presentation/report_layout.h"
#include "Features/reporting_features/shared/presentation/report_paint.h"
#include "core/app/app_environment.h"
#include "core/di/injection_container.h"
#include "core/localization/localizations_scope.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/shown_text.h"
#include "support/zone_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using server_test::await;
namespace look = performance_look;

namespace {

using PerfPageKind = PerformanceReportView::Report;

// Not loading is not enough on its own: the state must also hold the agent user list or an error.
// A cubit that has neither yet would otherwise pass as finished and the test would read the page
// too early.
bool perfSettled(const DisplayPerformanceCubit &cubit) {
    const DisplayPerformanceState &state = cubit.state();
    return !state.isLoading && (state.agentUserList || state.error);
}

// The data goes in verbatim, so it must be valid JSON itself: "{}" becomes
// {"status":true,"data":{}}.
QByteArray perfAnswer(const QByteArray &data) { return R"({"status":true,"data":)" + data + "}"; }

// All three arguments are raw JSON. Left out, the agents and days are still sent as empty arrays,
// so a short call tests empty lists, not absent keys.
QByteArray outboundAnswer(const QByteArray &summary, const QByteArray &agents = "[]", const QByteArray &days = "[]") {
    return perfAnswer(R"({"summary":)" + summary + R"(,"by_agent":)" + agents + R"(,"by_date":)" + days + "}");
}

// An outbound report with every section filled: its outcomes, two agents and two days.
QByteArray fullOutboundAnswer() {
    // The parts agree with each other: 12 + 6 + 2 + 2 outcomes make 22 calls, the agents have 12 +
    // 10 calls, and both agents and days have 5 + 7 answered. Some counts are JSON numbers and
    // others strings, so parsing has to take both.
    return outboundAnswer(R"({"total_calls":22,"answered_calls":"12","no_answer_calls":"6",)"
                          R"("busy_calls":"2","failed_calls":"2","avg_talk_time":"00:01:10"})",
                          R"([{"agent_name":"Dana","agent_ext":"101","total_calls":12,"answered_calls":"5"},
                              {"agent_name":"Zed","total_calls":10,"answered_calls":"7","busy_calls":"2"}])",
                          R"([{"call_date":"2025-03-01","total_calls":12,"answered_calls":"5"},
                              {"call_date":"2025-03-02","total_calls":10,"answered_calls":"7"}])");
}

// `more` is spliced in right after the last count, inside the report object, so it must be empty
// or start with a comma. It is filled in last, so nothing in it can be taken for a marker of an
// earlier arg().
QByteArray inboundAnswer(int total, int answered, int dropped, const QByteArray &more = {}) {
    return perfAnswer(QStringLiteral(R"({"report":{"overall_total_calls":%1,"overall_answered_calls":%2,)"
                                     R"("overall_dropped_calls":%3,"overall_failover_calls":1%4}})")
                          .arg(total)
                          .arg(answered)
                          .arg(dropped)
                          .arg(QString::fromUtf8(more))
                          .toUtf8());
}

// Searches the whole tree below `root` by object name and type, and gives null when nothing
// matches both. Some tests rely on that null to prove that a section is not there.
template <typename T>
T *perfFind(const QWidget *root, const char *name) {
    return root->findChild<T *>(QString::fromLatin1(name));
}

// Finds a tile by the label it displays, so it depends on the English locale set in
// initTestCase(). Null when no tile carries that label.
CreativeIndicatorTile *perfTile(const QWidget *root, const QString &label) {
    for (CreativeIndicatorTile *tile : root->findChildren<CreativeIndicatorTile *>())
        if (tile->content().label == label)
            return tile;
    return nullptr;
}

// What a report shows, widget by widget, in a stable order: the same lines for two reports that look the same.
QStringList perfShown(const QWidget *report) {
    // Each line starts with the kind of widget it came from, so equal texts in different kinds of
    // widget cannot stand in for one another once the lines are sorted.
    QStringList lines;
    // An unset colour is written as "-" so that it differs from any real one, and the alpha is
    // kept so that a change in transparency alone also shows.
    auto colour = [](const QColor &c) { return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("-"); };
    for (const QLabel *label : report->findChildren<QLabel *>())
        if (label->objectName() == u"gaugeLine" || label->objectName() == u"reportPlaceholderText")
            lines << label->objectName() + QLatin1Char(' ') + label->text();
    for (const ReportSectionCard *card : report->findChildren<ReportSectionCard *>())
        lines << QStringLiteral("card ") + card->objectName() + QLatin1Char(' ') + card->subtitle();
    // A ring is described by the progress it is heading for, not the one drawn at the moment;
    // otherwise two equal reports would differ by how far their animation has run.
    for (const RingChart *ring : report->findChildren<RingChart *>()) {
        QStringList arcs;
        for (const RingArc &arc : ring->arcs())
            arcs << QString::number(arc.span) + colour(arc.colour);
        // The five strings go in with a single arg() call, so a percent sign inside one of them,
        // as in "80.0%", is not searched for markers while the others are filled in.
        lines << QStringLiteral("ring %1 %2 %3 %4 %5 %6")
                     .arg(ring->objectName(), ring->centre().value, ring->centre().caption, ring->centre().pill,
                          colour(ring->centre().pillColour))
                     .arg(ring->progressTarget());
        if (!ring->objectName().endsWith(QLatin1String("Gauge"))) // a gauge's arc is on its way to the target
            lines << QStringLiteral("ring arcs %1 ").arg(ring->objectName()) + arcs.join(QLatin1Char(','));
    }
    for (const CreativeIndicatorTile *tile : report->findChildren<CreativeIndicatorTile *>())
        lines << QStringLiteral("tile ") + QStringList{tile->content().label, tile->content().value,
                                                       tile->content().caption, colour(tile->content().accent)}
                                               .join(QLatin1Char('|'));
    for (const KpiCard *card : report->findChildren<KpiCard *>())
        lines << QStringLiteral("kpi ") + QStringList{card->content().title, card->content().value,
                                                      card->content().caption, card->content().trend,
                                                      colour(card->content().from)}
                                              .join(QLatin1Char('|'));
    for (const ReportLegend *legend : report->findChildren<ReportLegend *>())
        for (const LegendEntry &entry : legend->entries())
            lines << QStringLiteral("legend ") + legend->objectName() + QLatin1Char(' ') + entry.label +
                         QLatin1Char('|') + entry.figure + QLatin1Char('|') + colour(entry.colour);
    // The scale is recorded beside the bars because the same totals drawn against another maximum
    // look different.
    for (const BarStrip *bars : report->findChildren<BarStrip *>()) {
        lines << QStringLiteral("bars scale %1").arg(bars->scale());
        for (const BarStripItem &item : bars->items())
            lines << QStringLiteral("bar %1 %2 %3 %4").arg(item.label, item.tooltip).arg(item.total).arg(item.part);
    }
    // The row number is part of the line, so two agents changing places still show as a difference
    // after the sorting below.
    for (const ReportTable *table : report->findChildren<ReportTable *>())
        for (qsizetype row = 0; row < table->rows().size(); ++row)
            for (const ReportCell &cell : table->rows()[row])
                lines << QStringLiteral("cell %1 %2 %3 %4 %5 %6 %7")
                             .arg(table->objectName())
                             .arg(row)
                             .arg(cell.text, cell.detail, cell.mark, colour(cell.colour))
                             .arg(cell.fraction);
    for (const InboundCallFlow *flow : report->findChildren<InboundCallFlow *>()) {
        for (const InboundCallFlow::Tile &tile : flow->tiles())
            lines << QStringLiteral("flow ") + tile.label + QLatin1Char('|') + tile.value;
        for (const InboundCallFlow::Bar &bar : flow->bars())
            lines << QStringLiteral("flow bar %1 %2 %3").arg(bar.label).arg(bar.count).arg(bar.total);
    }
    // The rank is written out for the same reason as a table's row number: sorting would otherwise
    // hide a change of order.
    for (const InboundTopAgents *top : report->findChildren<InboundTopAgents *>())
        for (const InboundTopAgents::Item &item : top->items())
            lines << QStringLiteral("top %1 %2 %3 %4 %5")
                         .arg(item.rank)
                         .arg(item.name, item.talk)
                         .arg(item.calls)
                         .arg(colour(item.medal));
    // findChildren() follows the order in which children were added. A section that came with a
    // later report sits elsewhere in that order than in a report built in one go, so without
    // sorting, equal reports could compare as different.
    lines.sort();
    return lines;
}

// What a report built directly on the page's current answer shows.
QStringList perfShownFresh(const DisplayPerformanceState &state, bool outbound) {
    // The first branch is converted to unique_ptr<QWidget> by hand because the two reports are
    // different types and the conditional needs one common type. The state must hold data for the
    // chosen kind, as it is dereferenced unchecked. The report gets no parent, so the pointer owns
    // it and frees it on return.
    const std::unique_ptr<QWidget> opened =
        outbound
            ? std::unique_ptr<QWidget>(std::make_unique<OutboundPerformanceReport>(*state.outPerformanceData->data))
            : std::make_unique<InboundPerformanceReport>(*state.performanceData->data);
    return perfShown(opened.get());
}

} // namespace

// The private slots are the tests, run by Qt Test in the order they are declared; a slot ending in
// _data supplies the rows for the one it is named after. Server and window live for the whole run,
// while a page lasts for one test or less.
class PerformancePagesTest : public QObject {
    Q_OBJECT

    CrmTestServer server_;
    // Created in initTestCase() and deleted in cleanupTestCase(). It is the parent of the pages,
    // so it has to outlive them.
    QWidget *window_ = nullptr;
    // The page on screen, or null between tests. Whoever deletes it must set or replace the
    // pointer at once, because open() and cleanup() delete whatever it holds.
    PerformancePage *page_ = nullptr;
    // Raised by init() before each test function and each of its data rows; it names the marker
    // request from which targets() starts looking.
    int testNumber_ = 0;
    QString saveDir_;

    // The report requests of the running test.
    QStringList targets(const char *endpoint) const {
        // Looks only behind the marker that init() sent for this test, so requests of earlier
        // tests are not counted. The counts still include what the page asked for while opening,
        // which is why tests take a count before they act.
        return server_.targetsAfter(QStringLiteral("/api/test-marker/%1").arg(testNumber_),
                                    QStringLiteral("/api/reporting/"), QLatin1String(endpoint));
    }

    // Must run before open(), as the page takes up the stored filter while it opens. Empty JSON
    // stores nothing, which leaves the unfiltered state that init() set up.
    void storeFilter(const QByteArray &json) {
        if (!json.isEmpty())
            await(SharedPref::preferences().setString(PerformanceService::lastFilterKey, QString::fromUtf8(json)));
    }

    // A page as the workspace opens it, shown once its holder has loaded what it loads first.
    static QString reportPath(PerfPageKind kind) {
        // The same path has to be given to fault() and be asked by the page, so tests that run for
        // both kinds take it from here.
        return kind == PerfPageKind::outbound ? QStringLiteral("/api/reporting/outPerformance")
                                              : QStringLiteral("/api/reporting/performance");
    }

    // The page opened on `answer`, showing its figures.
    PerformanceReportView *openOn(PerfPageKind kind, const QByteArray &answer) {
        // The answer is registered first because the page asks for its report as soon as it opens.
        server_.fault(reportPath(kind), 200, answer);
        PerformanceReportView *view = open(kind);
        // On failure QCOMPARE does a bare return, which would not compile in a function that
        // returns a pointer, hence the lambda. A failure is recorded, but openOn() carries on and
        // still returns the view.
        [&] { QCOMPARE(view->body(), PerformanceReportView::Body::figures); }();
        return view;
    }

    // Replaces the page on screen with a new one and waits until it has something to show. The
    // view belongs to the page, so it and every widget found in it become invalid at the next
    // open() or at cleanup(). `initialOutbound` matters only to the inbound page.
    PerformanceReportView *open(PerfPageKind kind, bool initialOutbound = false) {
        // Deleting the old page also takes it out of the window's layout, so the new one has the
        // window to itself.
        delete page_;
        // The cast gives both branches the common base type, which the conditional expression
        // needs.
        page_ = kind == PerfPageKind::outbound ? static_cast<PerformancePage *>(new OutPerformanceScreen)
                                               : new PerformanceScreen(initialOutbound);
        window_->layout()->addWidget(page_);
        page_->show();
        auto *view = page_->findChild<PerformanceReportView *>();
        // Wrapped in a lambda because the QTRY macros leave with a bare return when they time out;
        // the test then goes on, already marked as failed.
        [&] {
            QTRY_VERIFY(perfSettled(*page_->cubit()));
            // perfSettled() looks at the user list and the general error only, so where the
            // outbound report is wanted, its data or its own error has to be awaited separately.
            if (kind == PerfPageKind::outbound || initialOutbound)
                QTRY_VERIFY(page_->cubit()->state().outPerformanceData || page_->cubit()->state().outboundError);
            // The cubit may be done before the view has followed, so the view is waited for too.
            QTRY_VERIFY(view->body() != PerformanceReportView::Body::loading);
        }();
        return view;
    }

    // Writes a picture of the window if a screenshot directory was given and does nothing
    // otherwise, so tests may call it freely. A failed write marks the test as failed but returns
    // only from here.
    void save(const QString &name) {
        if (saveDir_.isEmpty())
            return;
        QVERIFY(window_->grab().save(QDir(saveDir_).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    // Runs once before the tests. The server is started before the injector is set up, and fonts
    // and theme are applied before the first widget exists, so the pages are built with them.
    void initTestCase() {
        server_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        // Empty when the variable is not set, which turns save() into a no-op and skips the
        // screenshot test.
        saveDir_ = QString::fromLocal8Bit(qgetenv("KIVORA_SCREENSHOT_DIR"));
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        await(setupInjector());
        // The localization scope hangs on this window and is found again through it later. English
        // is set here because the tests compare labels and grades as English text.
        window_ = new QWidget;
        (new LocalizationsScope(window_))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        // A fixed size, since the reports arrange themselves by width and would otherwise differ
        // between runs.
        window_->resize(1280, 860);
        window_->show();
        // Child widgets count as visible only while their window is shown, and the tests also
        // click, grab and count paints, so nothing starts before the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanupTestCase() { delete window_; }

    // Runs before each test function and also before each data row, so a row never sees the faults
    // or the filter of the row before it.
    void init() {
        // A fault that an earlier test registered but never used up would otherwise answer one of
        // this test's requests.
        server_.server.clearFaults();
        server_.signIn();
        // Filters outlive a page in the preferences, so the last one is removed to let each test
        // start unfiltered.
        await(SharedPref::preferences().removePreference(PerformanceService::lastFilterKey));
        // Sends the marker request. The number is raised while the URL is built, so targets()
        // looks for the very number that was just sent; the first test asks for 1. The request
        // needs only to reach the server, so its failure is swallowed.
        HttpClient plain;
        try {
            await(plain.get(QUrl(
                QStringLiteral("http://acme.localhost:%1/api/test-marker/%2").arg(server_.port).arg(++testNumber_))));
        } catch (...) { // 404 by design
        }
    }

    // Runs after failed tests as well, so it cannot assume that the test closed what it opened.
    void cleanup() {
        delete page_;
        // Reset so that the delete in the next open() gets null and not a dangling pointer.
        page_ = nullptr;
        // Dialogs are looked up from the window because they do not go away with the page. One
        // left open would be the first that the next test's findChild() returns.
        if (auto *dialog = window_->findChild<PerformanceOptionDialog *>())
            delete dialog;
        if (DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(window_))
            delete dialog;
    }

    // The rows use stored filters that hold only extensions, never names. An active agent or queue
    // chip therefore keeps its generic label and is told apart only by its clear mark and active
    // look.
    void chipsFollowTheFilters_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("labels"); // date, agent, queue (inbound)
        QTest::addColumn<QString>("clears");     // which chips have a clear mark: d, a, q
        QTest::addColumn<bool>("dot");
        const auto in = PerfPageKind::inbound;
        const auto out = PerfPageKind::outbound;
        QTest::newRow("inbound, none") << in << QByteArray() << QStringList{"Date Range", "Agent", "Queue"} << ""
                                       << false;
        // The label drops the times and the leading zeros: 2025-01-05 00:00:00 is shown as
        // 5/1/2025.
        QTest::newRow("inbound, a range")
            << in << QByteArray(R"({"dateRange":"2025-01-05 00:00:00 - 2025-01-31 23:59:59"})")
            << QStringList{"5/1/2025 - 31/1/2025", "Agent", "Queue"} << "d" << true;
        QTest::newRow("inbound, agent without a name")
            << in << QByteArray(R"({"userExt":"1001"})") << QStringList{"Date Range", "Agent", "Queue"} << "a" << true;
        QTest::newRow("inbound, queue") << in << QByteArray(R"({"groupExt":"5001"})")
                                        << QStringList{"Date Range", "Agent", "Queue"} << "q" << true;
        // Two filters are active, yet no dot is expected: in these rows the badge dot appears on
        // the inbound page only.
        QTest::newRow("outbound, range and agent")
            << out << QByteArray(R"({"dateRange":"2025-01-05 00:00:00 - 2025-01-31 23:59:59","userExt":"1001"})")
            << QStringList{"5/1/2025 - 31/1/2025", "Agent"} << "da" << false;
        // The outbound page has no queue chip, so a stored queue shows neither as a mark nor
        // through Clear All.
        QTest::newRow("outbound ignores a queue")
            << out << QByteArray(R"({"groupExt":"5001"})") << QStringList{"Date Range", "Agent"} << "" << false;
    }
    void chipsFollowTheFilters() {
        QFETCH(PerfPageKind, kind);
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, labels);
        QFETCH(QString, clears);
        QFETCH(bool, dot);
        storeFilter(stored);
        PerformanceReportView *view = open(kind);
        PerformanceFilterBar *bar = view->filterBar();
        // The order date, agent, queue must match the letters in `marks` and the expected labels,
        // as all three are read with the same index. The queue chip is null on the outbound page,
        // which leaves two chips.
        QList<PerformanceFilterChip *> chips{bar->dateChip(), bar->agentChip()};
        if (bar->queueChip())
            chips << bar->queueChip();
        QCOMPARE(chips.size(), labels.size());
        const QString marks = QStringLiteral("daq");
        for (int i = 0; i < chips.size(); ++i) {
            QCOMPARE(chips[i]->label(), labels[i]);
            // The letter at position i says whether chip i should be set: with "da" the date and
            // agent chips are, the queue chip is not.
            QCOMPARE(chips[i]->hasClear(), clears.contains(marks[i]));
            QCOMPARE(chips[i]->isActive(), clears.contains(marks[i]));
        }
        QCOMPARE(bar->badgeDot(), dot);
        QCOMPARE(bar->clearAllButton()->isVisible(), !clears.isEmpty());
        // With no active filter there is nothing to clear, so the second half of the test does not
        // apply.
        if (clears.isEmpty())
            return;
        // The first clear mark clears that filter alone; Clear All the rest.
        const int first = marks.indexOf(clears[0]);
        // The click has to land inside the clear mark, because elsewhere on the chip it opens the
        // picker.
        QTest::mouseClick(chips[first], Qt::LeftButton, {}, chips[first]->clearArea().center());
        QTRY_VERIFY(!chips[first]->hasClear());
        QCOMPARE(chips[first]->label(), QStringList({"Date Range", "Agent", "Queue"})[first]);
        QTRY_VERIFY(perfSettled(*page_->cubit()));
        // For "da" the date is gone now and the agent remains, so Clear All must still be offered.
        // With a single filter the click above has already cleared everything.
        if (clears.size() > 1) {
            QVERIFY(bar->clearAllButton()->isVisible());
            QTest::mouseClick(bar->clearAllButton(), Qt::LeftButton);
            QTRY_VERIFY(!bar->clearAllButton()->isVisible());
        }
        QVERIFY(!bar->badgeActive());
    }

    void datePanelRangeIsSentInTheFilterForm_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::newRow("inbound") << PerfPageKind::inbound;
        QTest::newRow("outbound") << PerfPageKind::outbound;
    }
    void datePanelRangeIsSentInTheFilterForm() {
        QFETCH(PerfPageKind, kind);
        PerformanceReportView *view = open(kind);
        // Sets the range through the cubit and waits for it, so that the count taken below does
        // not include this change's own requests.
        await(page_->cubit()->filterByDateRange(QStringLiteral("2025-01-05 00:00:00"),
                                                QStringLiteral("2025-01-31 23:59:59")));
        // The panel opens on the filter's days and hands them back as 2025-1-5 …, sent as 2025-01-05 ….
        const qsizetype before = targets("performance").size();
        QTest::mouseClick(view->filterBar()->dateChip(), Qt::LeftButton);
        DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(window_);
        QVERIFY(dialog);
        // The panel must have been filled from the filter: 2025-01-05 was a Sunday.
        QCOMPARE(dialog->panel()->fromText(), QStringLiteral("Sun, Jan 5, 2025"));
        QTest::mouseClick(dialog->panel()->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
        // The inbound endpoint is counted for the outbound page too, because a filter change there
        // asks for that report as well. Exactly one more request means that Apply sent the range
        // once.
        QTRY_COMPARE(targets("performance").size(), before + 1);
        QCOMPARE(CrmTestServer::queryValue(targets("performance").last(), "daterange"),
                 QStringLiteral("2025-01-05 00:00:00 - 2025-01-31 23:59:59"));
        QCOMPARE(view->filterBar()->dateChip()->label(), QStringLiteral("5/1/2025 - 31/1/2025"));
        // Checks the padding on its own: month and day get a leading zero and the time stays as it
        // is.
        QCOMPARE(PerformanceService::filterDateText(QStringLiteral("2025-1-5 00:00:00")),
                 QStringLiteral("2025-01-05 00:00:00"));
        // Only " - " separates the two ends of a range. Text joined by "to" is not recognised and
        // comes back unchanged instead of being cut or reformatted.
        QCOMPARE(look::dateRangeLabel(QStringLiteral("2025-01-05 00:00:00 to 2025-01-31")),
                 QStringLiteral("2025-01-05 00:00:00 to 2025-01-31"));
    }

    void refreshSendsOnlyFlaggedValues_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::addColumn<bool>("initialOutbound");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("sent"); // daterange, user_ext, group_ext
        // What queryValue() is expected to give for a parameter that the request does not carry,
        // so a parameter sent by mistake is caught as well as a wrong value.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("inbound, nothing")
            << PerfPageKind::inbound << false << QByteArray() << "performance" << QStringList{none, none, none};
        QTest::newRow("inbound, agent only") << PerfPageKind::inbound << false << QByteArray(R"({"userExt":"1001"})")
                                             << "performance" << QStringList{none, "1001", none};
        // The holder is switched to outbound: Refresh reloads that report, with the queue the page shows.
        QTest::newRow("inbound page while outbound is active")
            << PerfPageKind::inbound << true << QByteArray(R"({"groupExt":"5001"})") << "outPerformance"
            << QStringList{none, none, "5001"};
        // The stored filter does contain a queue, so the missing group_ext shows that the outbound
        // page leaves it out on purpose and not for lack of a value.
        QTest::newRow("outbound never sends the queue")
            << PerfPageKind::outbound << false
            << QByteArray(R"({"dateRange":"2026-11-02 00:00:00 - 2026-11-03 23:59:59","groupExt":"5001"})")
            << "outPerformance" << QStringList{"2026-11-02 00:00:00 - 2026-11-03 23:59:59", none, none};
    }
    void refreshSendsOnlyFlaggedValues() {
        QFETCH(PerfPageKind, kind);
        QFETCH(bool, initialOutbound);
        QFETCH(QByteArray, stored);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, sent);
        storeFilter(stored);
        PerformanceReportView *view = open(kind, initialOutbound);
        // Both counts below are only meaningful once the opening requests are over; a late one
        // would look like the effect of Refresh.
        QTRY_VERIFY(perfSettled(*page_->cubit()));
        const qsizetype inbound = targets("performance").size();
        const qsizetype outbound = targets("outPerformance").size();
        QTest::mouseClick(perfFind<QPushButton>(view, "performanceRefresh"), Qt::LeftButton);
        const bool wantsInbound = endpoint == u"performance";
        // Waits for one more request at the expected endpoint. The other endpoint is compared only
        // after the cubit has settled, so a second, unwanted request would have had time to show.
        QTRY_COMPARE(targets(wantsInbound ? "performance" : "outPerformance").size(),
                     (wantsInbound ? inbound : outbound) + 1);
        QTRY_VERIFY(perfSettled(*page_->cubit()));
        QCOMPARE(targets(wantsInbound ? "outPerformance" : "performance").size(), wantsInbound ? outbound : inbound);
        // The last target is the one Refresh caused; earlier entries come from opening the page.
        const QString target = targets(endpoint.toLatin1().constData()).last();
        QCOMPARE(CrmTestServer::queryValue(target, "daterange"), sent[0]);
        QCOMPARE(CrmTestServer::queryValue(target, "user_ext"), sent[1]);
        QCOMPARE(CrmTestServer::queryValue(target, "group_ext"), sent[2]);
    }

    // Each rate is tried against both scales because their limits differ. Inbound needs 90 for
    // EXCELLENT, 75 for GOOD and 60 for FAIR; outbound needs 80, 60 and 40. So 80 is GOOD inbound
    // but EXCELLENT outbound. A limit belongs to the better grade, and only exactly 0 reads NO
    // DATA.
    void gradesAndRateColours_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("inbound");
        QTest::addColumn<QString>("outbound");
        QTest::newRow("90") << 90.0 << "EXCELLENT"
                            << "EXCELLENT";
        QTest::newRow("80") << 80.0 << "GOOD"
                            << "EXCELLENT";
        QTest::newRow("79.5") << 79.5 << "GOOD"
                              << "GOOD";
        QTest::newRow("75") << 75.0 << "GOOD"
                            << "GOOD";
        QTest::newRow("60") << 60.0 << "FAIR"
                            << "GOOD";
        QTest::newRow("40") << 40.0 << "NEEDS WORK"
                            << "FAIR";
        QTest::newRow("0.1") << 0.1 << "NEEDS WORK"
                             << "NEEDS WORK";
        QTest::newRow("0") << 0.0 << "NO DATA"
                           << "NO DATA";
    }
    void gradesAndRateColours() {
        QFETCH(double, rate);
        QFETCH(QString, inbound);
        QFETCH(QString, outbound);
        QCOMPARE(look::inboundGrade(rate).text, inbound);
        QCOMPARE(look::outboundGrade(rate).text, outbound);
        // NO DATA comes with no colour at all, so a caller has to check for a valid colour before
        // painting with it.
        QCOMPARE(look::outboundGrade(rate).colour.isValid(), rate > 0);
        // Fail rate 30 / 15, drop rate 10 / 5, queue answer rate 80 / 60 (on the one-decimal text).
        QCOMPARE(look::failRateColour(29.9), look::orange);
        // The limits themselves count as reached: 30.0 is already red, while 29.9 is still orange.
        QCOMPARE(look::failRateColour(30.0), look::red);
        QCOMPARE(look::failRateColour(14.9), look::green);
        QCOMPARE(look::dropRateColour(10.0), look::red);
        QCOMPARE(look::dropRateColour(5.0), look::orange);
        QCOMPARE(look::dropRateColour(4.9), look::green);
        // 7996 of 10000 is 79.96 %, which rounds to 80.0. The colour is chosen from that text, so
        // it is green although the exact rate is below 80, and figure and colour never contradict
        // each other.
        QCOMPARE(look::queueRateText(7996, 10000), QStringLiteral("80.0"));
        QCOMPARE(look::queueRateColour(look::queueRateText(7996, 10000)), look::green);
        QCOMPARE(look::queueRateColour(look::queueRateText(3, 5)), look::orange);
        // No calls must not divide by zero; the rate reads as 0 and gets the lowest colour.
        QCOMPARE(look::queueRateColour(look::queueRateText(0, 0)), look::red);
        // 3725 s is 1 h 2 min 5 s: from an hour on the seconds are dropped. 125 s keeps them as 2m
        // 5s, and 0 still shows a unit.
        QCOMPARE(look::talkTimeText(3725), QStringLiteral("1h 2m talk time"));
        QCOMPARE(look::talkTimeText(125), QStringLiteral("2m 5s talk time"));
        QCOMPARE(look::talkTimeText(0), QStringLiteral("0s talk time"));
    }

    // The summaries sit on or next to the limits for the grade and for the fail colour, so a
    // shifted limit or an early rounding changes at least one expected value.
    void outboundOverviewShowsGradeAndRates_data() {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("failRate");
        QTest::addColumn<QColor>("failColour");
        // Fail rate: (26 + 10 + 4) / 200 = 20.0 %, between 15 and 30 and so orange.
        QTest::newRow("160 of 200") << QByteArray(R"({"total_calls":200,"answered_calls":"160","no_answer_calls":"26",)"
                                                  R"("busy_calls":"10","failed_calls":"4"})")
                                    << "80.0%"
                                    << "EXCELLENT" << 0.8 << "20.0%" << look::orange;
        // Unanswered, busy and failed add up to 40 + 15 + 5 = 60 of 200, which is 30.0 %. The rest
        // after 159 answered would be 20.5 %, so this row shows that the fail rate is built from
        // the three counts and not from the connect rate.
        QTest::newRow("159 of 200") << QByteArray(R"({"total_calls":200,"answered_calls":"159","no_answer_calls":"40",)"
                                                  R"("busy_calls":"15","failed_calls":"5"})")
                                    << "79.5%"
                                    << "GOOD" << 0.795 << "30.0%" << look::red;
        // Busy and failed are absent and count as 0, which leaves 299 / 1000 = 29.9 %, just short
        // of red.
        QTest::newRow("29.9 fails") << QByteArray(
                                           R"({"total_calls":1000,"answered_calls":"701","no_answer_calls":"299"})")
                                    << "70.1%"
                                    << "GOOD" << 0.701 << "29.9%" << look::orange;
        // An unreadable count is taken as 0. Although there are 10 calls, the rate is then 0 and
        // the grade is NO DATA.
        QTest::newRow("answered not a number") << QByteArray(R"({"total_calls":10,"answered_calls":"x"})") << "0.0%"
                                               << "NO DATA" << 0.0 << "0.0%" << look::green;
    }
    void outboundOverviewShowsGradeAndRates() {
        QFETCH(QByteArray, summary);
        QFETCH(QString, centre);
        QFETCH(QString, grade);
        QFETCH(double, progress);
        QFETCH(QString, failRate);
        QFETCH(QColor, failColour);
        server_.fault(QStringLiteral("/api/reporting/outPerformance"), 200, outboundAnswer(summary));
        PerformanceReportView *view = open(PerfPageKind::outbound);
        QCOMPARE(view->body(), PerformanceReportView::Body::figures);
        auto *gauge = perfFind<RingChart>(view, "connectRateGauge");
        QVERIFY(gauge);
        QCOMPARE(gauge->centre().value, centre);
        QCOMPARE(gauge->centre().pill, grade);
        // qFuzzyCompare() is of no use when one side is 0, as in the last row, so both sides are
        // moved up by 1.
        QVERIFY(qFuzzyCompare(1 + gauge->progressTarget(), 1 + progress));
        CreativeIndicatorTile *fail = perfTile(view, QStringLiteral("Fail rate"));
        QVERIFY(fail);
        QCOMPARE(fail->content().value, failRate);
        QCOMPARE(fail->content().accent, failColour);
        QList<QString> kpis;
        for (KpiCard *card : view->findChildren<KpiCard *>())
            kpis << card->content().title;
        // The list is compared whole, so an extra, missing or reordered card fails the test too.
        QCOMPARE(kpis, (QList<QString>{"Total Calls", "Answered", "Connect Rate", "Avg Talk"}));
    }

    // The total is 100 in each row, so the counts are also the percentages. The drop rates 10, 5
    // and 4 lie on and just under the colour limits.
    void inboundOverviewShowsGradeAndDropRate_data() {
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("kpiPill");
        QTest::addColumn<QColor>("dropColour");
        QTest::newRow("90 answered, 10 dropped") << 90 << 10 << "EXCELLENT"
                                                 << "Excellent" << look::red;
        QTest::newRow("75 answered, 5 dropped") << 75 << 5 << "GOOD"
                                                << "Good" << look::orange;
        QTest::newRow("59 answered, 4 dropped") << 59 << 4 << "NEEDS WORK"
                                                << "Needs Attention" << look::green;
    }
    void inboundOverviewShowsGradeAndDropRate() {
        QFETCH(int, answered);
        QFETCH(int, dropped);
        QFETCH(QString, grade);
        QFETCH(QString, kpiPill);
        QFETCH(QColor, dropColour);
        server_.fault(QStringLiteral("/api/reporting/performance"), 200, inboundAnswer(100, answered, dropped));
        PerformanceReportView *view = open(PerfPageKind::inbound);
        auto *gauge = perfFind<RingChart>(view, "answerRateGauge");
        QVERIFY(gauge);
        QCOMPARE(gauge->centre().pill, grade);
        QCOMPARE(perfTile(view, QStringLiteral("Drop rate"))->content().accent, dropColour);
        // The answer-rate card is the last of the KPI cards, and its pill words the grade in its
        // own way: NEEDS WORK on the gauge is Needs Attention here.
        QCOMPARE(view->findChildren<KpiCard *>().last()->content().trend, kpiPill);
        // Missing times read 00:00:00 in the overview and 0:00 in the call-flow tiles.
        QCOMPARE(perfTile(view, QStringLiteral("Avg ring"))->content().value, QStringLiteral("00:00:00"));
        QCOMPARE(perfFind<InboundCallFlow>(view, "callFlow")->tiles().first().value, QStringLiteral("0:00"));
        // The answer has no service levels, so the card stays but holds a placeholder instead of a
        // chart.
        QVERIFY(perfFind<QWidget>(view, "serviceLevelCard")->findChild<QWidget *>(QStringLiteral("reportPlaceholder")));
    }

    void leaderboardsRankAndAwardMedals() {
        server_.fault(
            QStringLiteral("/api/reporting/outPerformance"), 200,
            outboundAnswer(R"({"total_calls":52,"answered_calls":"7"})",
                           R"([{"agent_name":"Dana","agent_ext":"101","total_calls":12,"answered_calls":"5.0"},
                                        {"agent_ext":"102"},
                                        {"agent_name":"","total_calls":30,"answered_calls":"21","busy_calls":"2"},
                                        {"agent_name":"Zed","total_calls":10,"answered_calls":"7"}])"));
        PerformanceReportView *outView = open(PerfPageKind::outbound);
        auto *table = perfFind<ReportTable>(outView, "agentLeaderboard");
        QVERIFY(table);
        QStringList order;
        QList<QColor> badges;
        for (const ReportTable::Row &row : table->rows()) {
            order << row[1].text + QLatin1Char('/') + row[1].mark;
            badges << row[0].colour;
        }
        // Agents are ranked by total calls, not by answered ones: Dana with 12 calls stands above
        // Zed with 10, though none of her calls count as answered. An empty name stays empty while
        // a missing one becomes "Unknown", and both get "?" as their mark.
        QCOMPARE(order, (QStringList{"/?", "Dana/D", "Zed/Z", "Unknown/?"}));
        QCOMPARE(badges.mid(0, 3),
                 (QList<QColor>{QColor(0xFF, 0xD7, 0x00), QColor(0xC0, 0xC0, 0xC0), QColor(0xCD, 0x7F, 0x32)}));
        // Only the first three ranks have medal colours; from the fourth on the badge uses the
        // accent.
        QCOMPARE(badges[3], look::accent);
        const ReportTable::Row &dana = table->rows()[1];
        QCOMPARE(dana[3].text, QStringLiteral("0")); // 5.0 is not a whole number
        QCOMPARE(dana[9].text, QStringLiteral("0%"));
        const ReportTable::Row &zed = table->rows()[2];
        // 7 answered of 10 calls.
        QCOMPARE(zed[9].text, QStringLiteral("70%"));
        QCOMPARE(zed[9].colour, QColor(0x3B, 0x82, 0xF6));
        QCOMPARE(table->rows()[3][1].detail, QStringLiteral("Ext. 102"));
        // The last agent has no calls at all, so the rate is drawn in the muted text colour and
        // not in a colour that judges it.
        QCOMPARE(table->rows()[3][9].colour, ReportPalette::current().textSecondary);

        QByteArray agents;
        // Agent a1 has 10 calls and 600 s of talk, a10 has 100 calls and 6000 s. The best agent
        // comes last in the answer, so the widget has to sort.
        for (int i = 1; i <= 10; ++i)
            agents += QStringLiteral(R"(%1"a%2":{"agent_calls":%3,"agent_talk_time":%4})")
                          .arg(i == 1 ? "" : ",")
                          .arg(i)
                          .arg(i * 10)
                          .arg(i * 600)
                          .toUtf8();
        server_.fault(QStringLiteral("/api/reporting/performance"), 200,
                      perfAnswer(R"({"report":{"overall_total_calls":5,"agents":{)" + agents +
                                 R"(}},"options":{"agents":{"a10":"Nadia"}}})"));
        // This deletes the outbound page, so the view, table and row references taken above must
        // not be used from here on.
        PerformanceReportView *inView = open(PerfPageKind::inbound);
        auto *top = perfFind<InboundTopAgents>(inView, "topAgents");
        QVERIFY(top);
        // The subtitle counts all agents in the answer, while the list below stops at six.
        QCOMPARE(perfFind<ReportSectionCard>(inView, "topAgentsCard")->subtitle(), QStringLiteral("10 agents active"));
        QStringList names;
        for (const InboundTopAgents::Item &item : top->items())
            names << QStringLiteral("%1 %2 %3").arg(item.rank).arg(item.name, item.medal.isValid() ? "medal" : "#");
        // Only a10 has a name in the options; the others fall back to their key. Ranks 1 to 3
        // carry a medal, the rest a plain number.
        QCOMPARE(names, (QStringList{"1 Nadia medal", "2 a9 medal", "3 a8 medal", "4 a7 #", "5 a6 #", "6 a5 #"}));
        // 6000 s is 1 h 40 min.
        QCOMPARE(top->items().first().talk, QStringLiteral("1h 40m talk time"));
    }

    void dailyChartAndDonut() {
        QByteArray days;
        // Day 2 alone has 100 calls and the others 10. Day 20 has 5 answered calls, so that it can
        // be told apart once it is merged with the second entry added below.
        for (int day = 1; day <= 20; ++day)
            days += QStringLiteral(R"(%1{"call_date":"2025-03-%2","total_calls":%3,"answered_calls":"%4"})")
                        .arg(day == 1 ? "" : ",")
                        .arg(day, 2, 10, QLatin1Char('0'))
                        .arg(day == 2 ? 100 : 10)
                        .arg(day == 20 ? 5 : 2)
                        .toUtf8();
        days += R"(,{"call_date":"2025-03-20","total_calls":10,"answered_calls":"5"})"; // a second agent, same day
        server_.fault(QStringLiteral("/api/reporting/outPerformance"), 200,
                      outboundAnswer(R"({"total_calls":20,"answered_calls":"10","no_answer_calls":"0",)"
                                     R"("busy_calls":"5","failed_calls":"5"})",
                                     "[]", "[" + days + "]"));
        PerformanceReportView *view = open(PerfPageKind::outbound);
        auto *bars = perfFind<BarStrip>(view, "dailyBars");
        QVERIFY(bars);
        // The 21 entries cover 20 days, and the strip keeps the latest 14, from day 7 to day 20.
        // The two entries for day 20 become one bar of 10 + 10 calls and 5 + 5 answered.
        QCOMPARE(bars->items().size(), 14);
        QCOMPARE(bars->items().first().label, QStringLiteral("7/3"));
        QCOMPARE(bars->items().last().total, 20.0);
        QCOMPARE(bars->items().last().part, 10.0);
        // The maximum comes from day 2, which is no longer among the bars shown: the scale is
        // taken over all days before the strip is cut to 14.
        QCOMPARE(bars->scale(), 100.0);
        QCOMPARE(bars->items().last().tooltip, QStringLiteral("2025-03-20\nTotal: 20\nAnswered: 10"));
        auto *donut = perfFind<RingChart>(view, "outcomeDonut");
        QVERIFY(donut);
        QList<double> spans;
        for (const RingArc &arc : donut->arcs())
            spans << arc.span;
        // Of 20 calls, 10 answered take half the circle and 5 busy and 5 failed a quarter each.
        // The outcome with 0 calls gets no arc but keeps its line in the legend.
        QCOMPARE(spans, (QList<double>{180, 90, 90}));
        QStringList legend;
        for (const LegendEntry &entry : perfFind<ReportLegend>(view, "outcomeLegend")->entries())
            legend << entry.label + QLatin1Char(' ') + entry.figure;
        QCOMPARE(legend, (QStringList{"Answered 10 (50%)", "No Answer 0 (0%)", "Busy 5 (25%)", "Failed 5 (25%)"}));
        // With no agents the table is not merely empty, it is not there.
        QCOMPARE(perfFind<ReportTable>(view, "agentLeaderboard"), nullptr);
    }

    // A day the server writes with a time inside the hour the clocks skip still names its day under the bar.
    void dailyBarsNameTheirDayInASkippedHour_data() {
        QTest::addColumn<QString>("callDate");
        QTest::addColumn<QString>("label");
        // In Beirut the clocks went from 00:00 to 01:00 on 2024-03-31, so neither 00:00 nor 00:30
        // exists there that day. A date read as local time may then turn out invalid or land on
        // another day. The rows cover both ways of writing the time, with "T" and with a blank.
        QTest::newRow("ISO, in the skipped hour") << "2024-03-31T00:30:00"
                                                  << "31/3";
        QTest::newRow("ISO, midnight of that day") << "2024-03-31T00:00:00"
                                                   << "31/3";
        QTest::newRow("with a blank, in the skipped hour") << "2024-03-31 00:30:00"
                                                           << "31/3";
    }
    void dailyBarsNameTheirDayInASkippedHour() {
        QFETCH(QString, callDate);
        QFETCH(QString, label);
        // Must be in place before the page opens and reads the date, and stays in force until the
        // test ends.
        const ZoneScope beirut("Asia/Beirut");
        server_.fault(
            QStringLiteral("/api/reporting/outPerformance"), 200,
            outboundAnswer(
                R"({"total_calls":3,"answered_calls":"1","no_answer_calls":"2",)"
                R"("busy_calls":"0","failed_calls":"0"})",
                "[]",
                QStringLiteral(R"([{"call_date":"%1","total_calls":3,"answered_calls":"1"}])").arg(callDate).toUtf8()));
        PerformanceReportView *view = open(PerfPageKind::outbound);
        auto *bars = perfFind<BarStrip>(view, "dailyBars");
        QVERIFY(bars);
        QCOMPARE(bars->items().size(), 1);
        QCOMPARE(bars->items().first().label, label);
    }

    // The day the server names under a bar is shown in its tooltip as it came, line breaks kept.
    void dailyBarTooltipShowsTheServerDayAsText() {
        // The day looks like markup on purpose. Qt tooltips treat text that resembles HTML as rich
        // text, so an unescaped day would appear as a bold x and lose its tags.
        server_.fault(QStringLiteral("/api/reporting/outPerformance"), 200,
                      outboundAnswer(R"({"total_calls":3,"answered_calls":"1","no_answer_calls":"2",)"
                                     R"("busy_calls":"0","failed_calls":"0"})",
                                     "[]",
                                     R"([{"call_date":"<b>x</b><img src=x>","total_calls":3,"answered_calls":"1"}])"));
        PerformanceReportView *view = open(PerfPageKind::outbound);
        auto *bars = perfFind<BarStrip>(view, "dailyBars");
        QVERIFY(bars);
        QCOMPARE(bars->items().size(), 1);
        const QPoint middle = bars->rect().center();
        // The event is sent straight to the strip instead of hovering and waiting for the tooltip
        // delay. With a single day, the middle of the strip belongs to its bar.
        QHelpEvent hover(QEvent::ToolTip, middle, bars->mapToGlobal(middle));
        QCoreApplication::sendEvent(bars, &hover);
        QVERIFY(QToolTip::isVisible());
        // Compares the text a reader sees, not the string handed to the tooltip, which may hold
        // escapes for the angle brackets.
        QCOMPARE(shown_text::ofToolTip(QToolTip::text()), QStringLiteral("<b>x</b><img src=x>\nTotal: 3\nAnswered: 1"));
        QToolTip::hideText();
    }

    void chartsRepaintOnlyWhenWhatTheyShowChanges() {
        RingChart::Style style;
        // The ring lives on the stack but has the window as parent. It is destroyed first and
        // takes itself out of the window's children, so it is not deleted twice.
        RingChart donut(style, window_);
        donut.resize(170, 170);
        donut.setSegments({{10, Qt::green}, {0, Qt::yellow}, {5, Qt::red}, {5, Qt::blue}}, 20);
        // grab() forces a paint, so the count read next already includes the first drawing.
        donut.grab();
        const int painted = donut.paintCount();
        // Nothing has changed since, so this grab must be served without drawing the ring again.
        donut.grab();
        QCOMPARE(donut.paintCount(), painted);
        // Same total, other segments.
        donut.setSegments({{5, Qt::green}, {5, Qt::yellow}, {5, Qt::red}, {5, Qt::blue}}, 20);
        donut.grab();
        QCOMPARE(donut.paintCount(), painted + 1);
        // The second segment was 0 before and would have had no arc; now all four have a value.
        QCOMPARE(donut.arcs().size(), 4);

        // Nine non-empty service-level buckets: nine colours, the slowest unlike the fastest.
        server_.fault(QStringLiteral("/api/reporting/performance"), 200,
                      inboundAnswer(45, 45, 0,
                                    R"(,"service_level":{"0_to_5":5,"6_to_10":5,"11_to_15":5,"16_to_20":5,)"
                                    R"("21_to_25":5,"26_to_30":5,"31_to_35":5,"36_to_40":5,"41_to_up":5})"));
        PerformanceReportView *view = open(PerfPageKind::inbound);
        auto *ring = perfFind<RingChart>(view, "serviceLevelRing");
        QVERIFY(ring);
        QSet<QRgb> colours;
        for (const RingArc &arc : ring->arcs())
            colours << arc.colour.rgba();
        // A set drops repeats, so nine entries mean that no two buckets share a colour.
        QCOMPARE(colours.size(), 9);
        // The first two buckets cover up to 10 s: 10 of 45 calls is 22.2 %, shown as 22%.
        QCOMPARE(perfTile(view, QStringLiteral("SL (≤10s)"))->content().value, QStringLiteral("22%"));
    }

    // The tiles' figures are drawn in a gradient without a gradient pen; they must look as one would draw them.
    void gradientFiguresLookAsAGradientPenDrawsThem_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<qreal>("shift"); // of the painter
        // The rows place the figure where rounding could go wrong. At ratio 1.25 a left edge of 14
        // falls on device pixel 17.5, and at 1.5 an edge of 15 falls on 22.5; 14.3 and the painter
        // shift of 3.3 give fractions in other ways. A layer aligned to whole pixels without
        // allowing for this would come out shifted or blurred.
        const int start = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("ratio 1") << 1.0 << 14.3 << start << 0.0;
        QTest::newRow("ratio 2, end") << 2.0 << 14.0 << int(Qt::AlignRight | Qt::AlignVCenter) << 0.0;
        QTest::newRow("ratio 1.25, between device pixels") << 1.25 << 14.0 << start << 0.0;
        QTest::newRow("ratio 1.5, between device pixels") << 1.5 << 15.0 << start << 0.0;
        QTest::newRow("ratio 1.25, shifted painter") << 1.25 << 14.0 << start << 3.3;
        QTest::newRow("text beyond its box")
            << 1.0 << 14.0 << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip) << 0.0;
    }

    void gradientFiguresLookAsAGradientPenDrawsThem() {
        QFETCH(qreal, ratio);
        QFETCH(qreal, left);
        QFETCH(int, alignment);
        QFETCH(qreal, shift);
        // TextDontClip marks the row whose box is deliberately too small: 60 by 12 for a 22 pixel
        // font. The text has to run past the box without being cut off.
        const bool beyond = alignment & Qt::TextDontClip;
        const QRectF box(left, 46, beyond ? 60 : 180, beyond ? 12 : 30);
        // The gradient spans the box, so text beyond its right edge continues in the end colour.
        // That colour is partly transparent, so blending is tested along with the hue.
        QLinearGradient fill(box.topLeft(), box.topRight());
        fill.setColorAt(0, QColor(0x1a, 0x1a, 0x1a));
        fill.setColorAt(1, QColor(0x4f, 0x7c, 0xf7, 200));
        QFont font = window_->font();
        font.setPixelSize(22);
        font.setBold(true);
        const QString figure = QStringLiteral("12,345 (98%)");
        // Both versions get the same image, font and shift, so any difference comes from the draw
        // call alone. The image is sized in device pixels, 275 by 125 at ratio 1.25, while the
        // painter keeps working in logical units.
        auto drawn = [&](const std::function<void(QPainter &)> &draw) {
            QImage image((QSizeF(220, 100) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(shift, 0);
            painter.setFont(font);
            draw(painter);
            return image;
        };
        // The reference picture: Qt's own text drawing with the gradient as the pen's brush.
        const QImage byPen = drawn([&](QPainter &painter) {
            painter.setPen(QPen(QBrush(fill), 1));
            painter.drawText(box, alignment, figure);
        });
        const QImage byLayer =
            drawn([&](QPainter &painter) { paintGradientText(painter, box, alignment, figure, fill); });
        // Counts the pixels the reference really painted, because two blank images would agree
        // perfectly.
        int inked = 0;
        int worst = 0;
        for (int y = 0; y < byPen.height(); ++y)
            for (int x = 0; x < byPen.width(); ++x) {
                const QRgb pen = byPen.pixel(x, y);
                const QRgb layer = byLayer.pixel(x, y);
                inked += qAlpha(pen) > 0;
                // Keeps the largest difference of a single channel, so one badly wrong pixel is
                // not averaged away.
                worst = std::max({worst, std::abs(qRed(pen) - qRed(layer)), std::abs(qGreen(pen) - qGreen(layer)),
                                  std::abs(qBlue(pen) - qBlue(layer)), std::abs(qAlpha(pen) - qAlpha(layer))});
            }
        QVERIFY(inked > 100);
        // Up to 2 of 255 steps is allowed for rounding in the blending.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    }

    void queueDialogPicksAndAppliesOnce() {
        storeFilter(R"({"groupExt":"5002"})");
        PerformanceReportView *view = open(PerfPageKind::inbound);
        // Clicks near the chip's left end. The chip is active and so has a clear mark, which this
        // click must not hit.
        QTest::mouseClick(view->filterBar()->queueChip(), Qt::LeftButton, {}, QPoint(20, 18));
        auto *dialog = window_->findChild<PerformanceOptionDialog *>();
        QVERIFY(dialog);
        // The list is waited for because the dialog is open before its queues are loaded.
        QTRY_COMPARE(dialog->shownNames(), (QStringList{"Sales", "Support & Billing"}));
        QCOMPARE(dialog->highlighted(), QStringLiteral("Support & Billing"));
        QTest::qWait(50);
        save(QStringLiteral("queue_dialog"));
        QVERIFY(dialog->applyButton()->isEnabled());
        // Typed in capitals and still matching "Support & Billing": the search ignores case.
        QTest::keyClicks(dialog->searchField(), QStringLiteral("SUP"));
        QCOMPARE(dialog->shownNames(), QStringList{"Support & Billing"});
        // The letters are added to what is already there, so the search text is now SUPzz, and the
        // message repeats it as typed.
        QTest::keyClicks(dialog->searchField(), QStringLiteral("zz"));
        QCOMPARE(dialog->statusText(), QStringLiteral("No queues matching \"SUPzz\""));
        // Clearing the search brings all rows back; "Sales" was filtered out and could not be
        // chosen before.
        dialog->searchField()->clear();
        QVERIFY(dialog->choose(QStringLiteral("Sales")));
        QTRY_COMPARE(dialog->highlighted(), QStringLiteral("Sales"));
        // Both endpoints are counted, as applying a filter reloads the inbound and the outbound
        // report. One more at each shows that the choice was applied once.
        const qsizetype inbound = targets("performance").size();
        const qsizetype outbound = targets("outPerformance").size();
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        // The dialog disappears at once but is deleted later, which is why its removal is waited
        // for and its hiding is not.
        QVERIFY(dialog->isHidden());
        QTRY_VERIFY(!window_->findChild<PerformanceOptionDialog *>());
        QTRY_VERIFY(perfSettled(*page_->cubit()));
        QCOMPARE(targets("performance").size(), inbound + 1);
        QCOMPARE(targets("outPerformance").size(), outbound + 1);
        QCOMPARE(CrmTestServer::queryValue(targets("performance").last(), "group_ext"), QStringLiteral("5001"));
        // A queue that was picked has a name to show, unlike one known only by the stored
        // extension.
        QCOMPARE(view->filterBar()->queueChip()->label(), QStringLiteral("Sales"));

        // The agent picker: an unreadable current value selects nothing.
        storeFilter(R"({"userExt":"abc"})");
        view = open(PerfPageKind::inbound);
        QTest::mouseClick(view->filterBar()->agentChip(), Qt::LeftButton, {}, QPoint(20, 18));
        dialog = window_->findChild<PerformanceOptionDialog *>();
        QTRY_COMPARE(dialog->shownNames().size(), 4);
        // No row is highlighted rather than the first one, so Apply stays disabled until the user
        // picks somebody.
        QCOMPARE(dialog->highlighted(), std::nullopt);
        QVERIFY(!dialog->applyButton()->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("optionCancel")), Qt::LeftButton);
        QTRY_VERIFY(!window_->findChild<PerformanceOptionDialog *>());
    }

    // A nameless agent picked after a named one shows no name on the chip, not the earlier agent's.
    void outboundAgentPickerNamesTheAgentPicked() {
        PerformanceReportView *view = open(PerfPageKind::outbound);
        // Given twice because the picker is opened twice below, and only after open(), so the page
        // itself starts with the server's usual answers. The second agent has no name.
        server_.fault(QStringLiteral("/api/reporting/attendance/users"), 200,
                      R"({"success":true,"data":[{"id":7,"name":"Lina"},{"id":8,"email":"x@acme.test"}]})");
        server_.fault(QStringLiteral("/api/reporting/attendance/users"), 200,
                      R"({"success":true,"data":[{"id":7,"name":"Lina"},{"id":8,"email":"x@acme.test"}]})");
        // Each entry holds the row to pick, the extension expected in the request and the label
        // expected on the chip. The order matters: the named agent goes first, so a name left
        // behind would show on the second pass.
        for (const auto &[row, userExt, label] :
             {std::tuple{"Lina", "7", "Lina"}, std::tuple{"Unknown", "8", "Agent"}}) {
            const qsizetype before = targets("outPerformance").size();
            QTest::mouseClick(view->filterBar()->agentChip(), Qt::LeftButton, {}, QPoint(20, 18));
            PerformanceOptionDialog *dialog = nullptr;
            // Assigns and tests in one go, so the search is repeated until the dialog exists.
            QTRY_VERIFY((dialog = window_->findChild<PerformanceOptionDialog *>()));
            QTRY_COMPARE(dialog->shownNames(), (QStringList{"Lina", "Unknown"}));
            QVERIFY(dialog->choose(QString::fromLatin1(row)));
            QTRY_COMPARE(dialog->highlighted(), QString::fromLatin1(row));
            QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
            QTRY_VERIFY(!window_->findChild<PerformanceOptionDialog *>());
            // The cubit is settled before the click takes effect too, so the wait also asks for a
            // new request.
            QTRY_VERIFY(perfSettled(*page_->cubit()) && targets("outPerformance").size() > before);
            QCOMPARE(CrmTestServer::queryValue(targets("outPerformance").last(), "user_ext"),
                     QString::fromLatin1(userExt));
            QTRY_COMPARE(view->filterBar()->agentChip()->label(), QString::fromLatin1(label));
            // The label alone reads like an unset chip for the nameless agent; the active look
            // shows that the filter is on.
            QVERIFY(view->filterBar()->agentChip()->isActive());
        }
    }

    // A report over the one on screen (Refresh, a filter change) changes the same widgets in place, builds only
    // a section whose content comes or goes, and shows what a page opened on that report shows.
    void aNewReportChangesTheFiguresOnScreenInPlace_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("next");
        const QByteArray otherSummary = R"({"total_calls":40,"answered_calls":"35","no_answer_calls":"5",)"
                                        R"("busy_calls":"0","failed_calls":"0"})";
        // Zed overtakes Dana and Lina is new, so rows change places and one is added. The days
        // shrink from two to one at the same time.
        const QByteArray otherAgents = R"([{"agent_name":"Zed","total_calls":25,"answered_calls":"24"},
                                           {"agent_name":"Dana","agent_ext":"101","total_calls":12,"answered_calls":"8"},
                                           {"agent_name":"Lina","agent_ext":"103","total_calls":3,"answered_calls":"3"}])";
        const QByteArray otherDays = R"([{"call_date":"2025-03-02","total_calls":40,"answered_calls":"35"}])";
        // With a total of 0 and no lists, the outcome, agent and day sections have nothing to
        // show.
        const QByteArray noCalls = R"({"total_calls":0})";
        QTest::newRow("outbound, other figures")
            << PerfPageKind::outbound << fullOutboundAnswer() << outboundAnswer(otherSummary, otherAgents, otherDays);
        QTest::newRow("outbound, outcomes, agents and days go")
            << PerfPageKind::outbound << fullOutboundAnswer() << outboundAnswer(noCalls);
        QTest::newRow("outbound, outcomes, agents and days come")
            << PerfPageKind::outbound << outboundAnswer(noCalls) << fullOutboundAnswer();

        // Starts with a comma because inboundAnswer() appends it behind the last count.
        const QByteArray details =
            R"(,"service_level":{"0_to_5":5,"6_to_10":3,"11_to_15":2},"average_ring_time":"00:00:07",)"
            R"("agents":{"a1":{"agent_calls":10,"agent_talk_time":600},"a2":{"agent_calls":4,"agent_talk_time":60}},)"
            R"("resultsForQueues":[{"queueName":"Sales","overall_total_callsForQueue":10,)"
            R"("overall_answered_callsForQueue":8}])";
        // Compared with the details above, a1 and a2 swap ranks, a3 and a second queue are added,
        // and one service level drops to 0.
        const QByteArray otherDetails =
            R"(,"service_level":{"0_to_5":1,"6_to_10":0,"11_to_15":9},"average_ring_time":"00:00:12",)"
            R"("agents":{"a2":{"agent_calls":14,"agent_talk_time":900},"a1":{"agent_calls":2,"agent_talk_time":30},)"
            R"("a3":{"agent_calls":1,"agent_talk_time":5}},)"
            R"("resultsForQueues":[{"queueName":"Sales","overall_total_callsForQueue":10,)"
            R"("overall_answered_callsForQueue":3},{"queueName":"Support","overall_total_callsForQueue":6,)"
            R"("overall_answered_callsForQueue":6}])";
        QTest::newRow("inbound, other figures")
            << PerfPageKind::inbound << inboundAnswer(100, 80, 10, details) << inboundAnswer(60, 30, 25, otherDetails);
        QTest::newRow("inbound, levels, agents and queues go")
            << PerfPageKind::inbound << inboundAnswer(100, 80, 10, details) << inboundAnswer(100, 80, 10);
        // The first answer has totals only, so the detail sections have to be built when the
        // second arrives.
        QTest::newRow("inbound, levels, agents and queues come")
            << PerfPageKind::inbound << inboundAnswer(5, 0, 5) << inboundAnswer(60, 30, 25, otherDetails);
    }
    void aNewReportChangesTheFiguresOnScreenInPlace() {
        QFETCH(PerfPageKind, kind);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, next);
        const bool outbound = kind == PerfPageKind::outbound;
        const QString path = reportPath(kind);
        PerformanceReportView *view = openOn(kind, first);
        // A QPointer turns null when the widget dies. A plain pointer could compare equal by
        // chance if a rebuilt report landed at the same address.
        const QPointer<QWidget> report = view->bodyView();
        const QStringList before = perfShown(report);

        server_.fault(path, 200, next);
        const qsizetype asked = targets(outbound ? "outPerformance" : "performance").size();
        QTest::mouseClick(perfFind<QPushButton>(view, "performanceRefresh"), Qt::LeftButton);
        // The settled check is true before the request starts as well, so the wait also needs one
        // more recorded request.
        QTRY_VERIFY(perfSettled(*page_->cubit()) &&
                    targets(outbound ? "outPerformance" : "performance").size() > asked);
        QVERIFY2(report && view->bodyView() == report, "the report on screen was built anew");
        QVERIFY(!view->progressShown());

        const QStringList after = perfShown(report);
        // The updated report is held against one built from the same state, which catches
        // leftovers from the first answer and sections that were not refreshed.
        QCOMPARE(after, perfShownFresh(page_->cubit()->state(), outbound));
        // Makes sure that the two answers really look different; otherwise the comparison above
        // would prove nothing about updating.
        QVERIFY(after != before);
    }

    // A widget whose figures the new report leaves as they were is not painted again; a table paints again only
    // the band of rows that changed.
    void aNewReportRepaintsOnlyWhatChanged() {
        QByteArray agents;
        QByteArray otherAgents;
        // The totals run from 99 down to 60, so the ranking is the same in both answers and agent
        // 40 stays last. The fourth marker is left open here and filled with the answered calls
        // below: 10 throughout, except 20 for the last agent in the second answer. That agent is
        // row index 39, in the band of rows 32 to 39.
        for (int i = 1; i <= 40; ++i) {
            const QString row = QStringLiteral(R"(%1{"agent_name":"Agent %2","total_calls":%3,"answered_calls":"%4"})")
                                    .arg(i == 1 ? "" : ",")
                                    .arg(i)
                                    .arg(100 - i);
            agents += row.arg(10).toUtf8();
            otherAgents += row.arg(i == 40 ? 20 : 10).toUtf8(); // the last agent, in the third band of 16 rows
        }
        const QByteArray summary = R"({"total_calls":200,"answered_calls":"150","no_answer_calls":"30",)"
                                   R"("busy_calls":"10","failed_calls":"10"})";
        const QByteArray days = R"([{"call_date":"2025-03-01","total_calls":200,"answered_calls":"150"}])";
        server_.fault(QStringLiteral("/api/reporting/outPerformance"), 200,
                      outboundAnswer(summary, "[" + agents + "]", days));
        PerformanceReportView *view = open(PerfPageKind::outbound);
        auto *table = perfFind<ReportTable>(view, "agentLeaderboard");
        QVERIFY(table);
        auto *scroller = perfFind<QScrollArea>(view, "reportScroller");
        scroller->ensureWidgetVisible(table, 0, 0);
        // Brings the end of the table into view, since that is where the changed row is.
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        // Paints whatever is still outstanding, so the counts taken next start from a finished
        // picture.
        window_->grab();
        // Held as QPointers, so a widget that was rebuilt instead of kept shows up as null below.
        QList<QPointer<PaintedReportPiece>> pieces;
        QList<int> counts;
        for (PaintedReportPiece *piece : view->bodyView()->findChildren<PaintedReportPiece *>()) {
            if (qobject_cast<BarStrip *>(piece) || piece->objectName() == u"connectRateGauge")
                continue; // they move for a while after a report arrives
            pieces << piece;
            counts << piece->paintCount();
        }
        // Kept apart from the other counts because the table is expected to paint once more.
        const int tablePaints = table->paintCount();

        server_.fault(QStringLiteral("/api/reporting/outPerformance"), 200,
                      outboundAnswer(summary, "[" + otherAgents + "]", days));
        QTest::mouseClick(perfFind<QPushButton>(view, "performanceRefresh"), Qt::LeftButton);
        // Waits for the new figure to reach the table; a settled cubit alone could still be the
        // state from before the click.
        QTRY_VERIFY(perfSettled(*page_->cubit()) && table->rows().last()[3].text == u"20");
        window_->grab();
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QVERIFY(pieces[i]);
            QCOMPARE(pieces[i]->paintCount(), counts[i]);
        }
        // Exactly one more paint for the whole table means that only the band with the changed row
        // was drawn again.
        QCOMPARE(table->paintCount(), tablePaints + 1);
    }

    // The thin bar of a request over the report on screen lies in the gap above it: the report stays where it
    // is, and is not laid out and painted again when the bar comes and goes.
    void theLoadingBarLeavesTheReportWhereItIs_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::newRow("inbound") << PerfPageKind::inbound;
        QTest::newRow("outbound") << PerfPageKind::outbound;
    }
    void theLoadingBarLeavesTheReportWhereItIs() {
        QFETCH(PerfPageKind, kind);
        const bool outbound = kind == PerfPageKind::outbound;
        const QString path = reportPath(kind);
        // The same answer is used for the opening and for the refresh, so a moved report could
        // only be due to the bar.
        const QByteArray answer =
            outbound ? outboundAnswer(R"({"total_calls":22,"answered_calls":"12"})") : inboundAnswer(100, 80, 10);
        PerformanceReportView *view = openOn(kind, answer);
        QWidget *report = view->bodyView();
        const QRect before = report->geometry();

        // The answer is held back for 400 ms to give the test time to see the bar.
        server_.fault(path, 200, answer, false, 400);
        QTest::mouseClick(perfFind<QPushButton>(view, "performanceRefresh"), Qt::LeftButton);
        QTRY_VERIFY(view->progressShown());
        // Carries out any layout that showing the bar has requested. Without this the geometry
        // could still be the old one and the check would pass too soon.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *bar = perfFind<QProgressBar>(view, "performanceProgress");
        QCOMPARE(report->geometry(), before);
        // Together with the next check this places the bar strictly between the filter bar and the
        // report, overlapping neither.
        QVERIFY(bar->geometry().bottom() < report->geometry().top());
        QVERIFY(bar->geometry().top() > view->filterBar()->geometry().bottom());
        QTRY_VERIFY(perfSettled(*page_->cubit()) && !view->progressShown());
        // Hiding the bar may request a layout as well, so that is carried out before the last
        // comparison.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(report->geometry(), before);
    }

    // Figures after the empty view fill the widgets built for the figures before, as a report over the one on
    // screen does.
    void figuresAfterTheEmptyViewFillTheSameWidgets_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("empty");
        QTest::addColumn<QByteArray>("next");
        // What counts as empty differs: here the data object has no report, and in the outbound
        // row it has a list but no summary.
        QTest::newRow("inbound") << PerfPageKind::inbound << inboundAnswer(100, 80, 10) << perfAnswer("{}")
                                 << inboundAnswer(60, 30, 25);
        QTest::newRow("outbound") << PerfPageKind::outbound
                                  << outboundAnswer(R"({"total_calls":22,"answered_calls":"12"})")
                                  << perfAnswer(R"({"by_agent":[]})")
                                  << outboundAnswer(R"({"total_calls":40,"answered_calls":"35"})");
    }
    void figuresAfterTheEmptyViewFillTheSameWidgets() {
        QFETCH(PerfPageKind, kind);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, empty);
        QFETCH(QByteArray, next);
        const bool outbound = kind == PerfPageKind::outbound;
        const QString path = reportPath(kind);
        PerformanceReportView *view = openOn(kind, first);
        const QPointer<QWidget> report = view->bodyView();
        auto *refresh = perfFind<QPushButton>(view, "performanceRefresh");

        server_.fault(path, 200, empty);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_COMPARE(view->body(), PerformanceReportView::Body::empty);
        // The report must be hidden but still alive, as its widgets are to be used again.
        QVERIFY(report && report->isHidden());

        server_.fault(path, 200, next);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_COMPARE(view->body(), PerformanceReportView::Body::figures);
        QVERIFY2(report && view->bodyView() == report, "the figures were built anew");
        QVERIFY(report->isVisible());
        // Reused widgets could still carry figures from before the empty view, so they are
        // compared with a freshly built report.
        QCOMPARE(perfShown(report), perfShownFresh(page_->cubit()->state(), outbound));
    }

    // While the first report is on its way, the page builds its widgets and paints them ahead, off screen; the
    // answer fills in those same widgets, which then show what a page built on it shows.
    void theFirstReportFillsWidgetsBuiltWhileItLoads_data() {
        QTest::addColumn<PerfPageKind>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("outbound, every section") << PerfPageKind::outbound << fullOutboundAnswer();
        QTest::newRow("outbound, no outcomes, agents or days")
            << PerfPageKind::outbound << outboundAnswer(R"({"total_calls":0})");
        QTest::newRow("inbound, every section")
            << PerfPageKind::inbound
            << inboundAnswer(100, 80, 10,
                             R"(,"service_level":{"0_to_5":5,"6_to_10":3},"average_ring_time":"00:00:07",)"
                             R"("agents":{"a1":{"agent_calls":10,"agent_talk_time":600}},)"
                             R"("resultsForQueues":[{"queueName":"Sales","overall_total_callsForQueue":10,)"
                             R"("overall_answered_callsForQueue":8}])");
        QTest::newRow("inbound, figures only") << PerfPageKind::inbound << inboundAnswer(5, 0, 5);
    }
    void theFirstReportFillsWidgetsBuiltWhileItLoads() {
        QFETCH(PerfPageKind, kind);
        QFETCH(QByteArray, answer);
        const bool outbound = kind == PerfPageKind::outbound;
        // The answer is held well past the wait below, so that the widgets built ahead are seen before it lands.
        server_.fault(reportPath(kind), 200, answer, false, 6000);
        // The page is set up by hand because open() would wait until loading is over, and the
        // state during loading is what this test looks at. cleanup() has left no page behind, so
        // nothing has to be deleted first.
        page_ = outbound ? static_cast<PerformancePage *>(new OutPerformanceScreen) : new PerformanceScreen(false);
        window_->layout()->addWidget(page_);
        page_->show();
        auto *view = page_->findChild<PerformanceReportView *>();
        const char *reportName = outbound ? "outboundReport" : "inboundReport";
        const char *gaugeName = outbound ? "connectRateGauge" : "answerRateGauge";
        // The gauge's paint count shows that the hidden report was not only built but also
        // painted. The report is tested first because the second search starts from it. The limit
        // of 3500 ms ends well before the answer arrives at 6000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(perfFind<QWidget>(view, reportName) &&
                                     perfFind<RingChart>(perfFind<QWidget>(view, reportName), gaugeName)->paintCount() >
                                         0,
                                 3500);
        const QPointer<QWidget> report = perfFind<QWidget>(view, reportName);
        // Confirms that the widgets found above were made before the answer and not by it.
        QCOMPARE(view->body(), PerformanceReportView::Body::loading);
        QVERIFY(report->isHidden());

        // Needs a longer limit than usual, since the answer alone takes six seconds.
        QTRY_COMPARE_WITH_TIMEOUT(view->body(), PerformanceReportView::Body::figures, 10000);
        QVERIFY2(report && view->bodyView() == report, "the report was built when it arrived");
        QVERIFY(report->isVisible());
        QCOMPARE(perfShown(report), perfShownFresh(page_->cubit()->state(), outbound));
    }

    // The widths sit on both sides of each limit. The analysis cards use one row above 1100, two
    // rows from 701 to 1100 and are stacked from 700 down; the side-by-side layouts need at least
    // 900.
    void layoutsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("analysis");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1101") << 1101 << int(InboundPerformanceReport::Arrangement::oneRow) << true;
        QTest::newRow("1100") << 1100 << int(InboundPerformanceReport::Arrangement::twoRows) << true;
        QTest::newRow("900") << 900 << int(InboundPerformanceReport::Arrangement::twoRows) << true;
        QTest::newRow("899") << 899 << int(InboundPerformanceReport::Arrangement::twoRows) << false;
        QTest::newRow("701") << 701 << int(InboundPerformanceReport::Arrangement::twoRows) << false;
        QTest::newRow("700") << 700 << int(InboundPerformanceReport::Arrangement::stacked) << false;
    }
    void layoutsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, analysis);
        QFETCH(bool, sideBySide);
        // The rules are checked as plain functions of the width first, so a failure here can be
        // told from a grid that does not follow them.
        QCOMPARE(int(InboundPerformanceReport::arrangementFor(width)), analysis);
        QCOMPARE(performance_parts::heroSideBySide(width), sideBySide);
        QCOMPARE(OutboundPerformanceReport::mainSideBySide(width), sideBySide);
        // The page's own grids take the same arrangement at that width.
        PerformanceReportView *view = open(PerfPageKind::inbound);
        auto *grid = perfFind<ResponsiveReportGrid>(view, "inboundAnalysisGrid");
        auto *hero = perfFind<ResponsiveReportGrid>(view, "heroGrid");
        QVERIFY(grid && hero);
        // The grids are resized directly and read before control returns to the event loop,
        // because the page's layout would give them back their real width.
        grid->resize(width, grid->height());
        hero->resize(width, hero->height());
        QCOMPARE(grid->arrangement(), analysis);
        // The hero grid numbers its arrangements differently: 1 is side by side and 0 is stacked.
        QCOMPARE(hero->arrangement(), sideBySide ? 1 : 0);
    }

    // Produces pictures for people to look at and compares nothing. Each combination of theme,
    // language and page is saved with data, with an error, empty and while loading.
    void pagesInBothThemesAndLanguages() {
        if (saveDir_.isEmpty())
            QSKIP("KIVORA_SCREENSHOT_DIR is not set");
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                LocalizationsScope::of(window_)->setLocale(AppLocale::fromName(language));
                // Arabic needs the layout mirrored. The direction is set on the window as well as
                // on the application, and the pages inside the window take it from there.
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                window_->setLayoutDirection(QApplication::layoutDirection());
                for (const PerfPageKind kind : {PerfPageKind::inbound, PerfPageKind::outbound}) {
                    // Gives names such as inbound_dark_ar_data, so no combination overwrites
                    // another.
                    const QString name = QStringLiteral("%1_%2_%3_")
                                             .arg(kind == PerfPageKind::inbound ? "inbound" : "outbound",
                                                  dark ? "dark" : "light", language);
                    const QString path = kind == PerfPageKind::inbound
                                             ? QStringLiteral("/api/reporting/performance")
                                             : QStringLiteral("/api/reporting/outPerformance");
                    storeFilter(R"({"dateRange":"2026-11-01 00:00:00 - 2026-11-30 23:59:59","userExt":"1001"})");
                    open(kind);
                    QTest::qWait(1000); // the fade-in and the growing charts
                    save(name + QStringLiteral("data"));
                    // The scroll area is looked up rather than assumed, and the lower picture is
                    // left out if there is none.
                    if (auto *scroller = perfFind<QScrollArea>(page_, "reportScroller")) {
                        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
                        QTest::qWait(800);
                        save(name + QStringLiteral("data_lower"));
                    }
                    // The error, empty and loading pictures are taken without a filter, so the
                    // stored one goes first.
                    await(SharedPref::preferences().removePreference(PerformanceService::lastFilterKey));
                    server_.fault(path, 500, "<html>down</html>", true);
                    open(kind);
                    QTest::qWait(700);
                    save(name + QStringLiteral("error"));
                    server_.fault(path, 200, R"({"status":true,"data":{}})");
                    open(kind);
                    QTest::qWait(700);
                    save(name + QStringLiteral("empty"));
                    // The answer is held for 3000 ms and the picture taken after 800 ms, while the
                    // page is still loading. open() cannot be used here, because it returns only
                    // when loading has ended.
                    server_.fault(path, 200, R"({"status":true,"data":{}})", false, 3000);
                    delete page_;
                    page_ = kind == PerfPageKind::outbound ? static_cast<PerformancePage *>(new OutPerformanceScreen)
                                                           : new PerformanceScreen(false);
                    window_->layout()->addWidget(page_);
                    page_->show();
                    QTest::qWait(800);
                    save(name + QStringLiteral("loading"));
                    // Deletes the page while its request is still pending; the pointer is then
                    // cleared for the next open().
                    delete page_;
                    page_ = nullptr;
                    // Drops whatever is still registered, so the next combination starts with the
                    // server's own data.
                    server_.server.clearFaults();
                }
            }
        }
        // Theme and layout direction belong to the whole application and would outlast this test.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QApplication::setLayoutDirection(Qt::LeftToRight);
        window_->setLayoutDirection(Qt::LeftToRight);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots above. The class
// with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included at the end.
QTEST_MAIN(PerformancePagesTest)
#include "test_performance_pages.moc"
