/*
 * Runs the performance report cubit and its pages against a local HTTP server and checks what they
 * publish, what they request and what they store. Before each test a numbered marker request goes
 * out and the helpers look at the traffic after it, so the tests can share one server. A test
 * first scripts the server with a report shape or a fault, writes the stored filter if it needs
 * one, and then makes the cubit or page, because start-up already reads that filter and sends
 * requests. Waiting goes through the event loop, which the server needs as well.
 */
#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"
#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"
#include "core/app/app_environment.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include <QAbstractButton>
#include <QUrlQuery>
#include <QtTest>

using performance::Report;
using server_test::await;

namespace {

// The three range constants share this order because dayOne and dayTwoEnd must be built before
// twoDays joins them.
const QString dayOne = QStringLiteral("2026-11-02 00:00:00");
const QString dayTwoEnd = QStringLiteral("2026-11-03 23:59:59");
// The joined form is used both in the stored filter's dateRange and in the daterange query value,
// so one constant serves for both checks.
const QString twoDays = dayOne + QStringLiteral(" - ") + dayTwoEnd;
// The text a failed report leaves in the state. The option lists throw the same words without the
// "Exception: " prefix, as optionLists checks.
const QString failedLoad = QStringLiteral("Exception: Unexpected error occurred");

// Parameter names in the order sent, split before any decoding: "/x?daterange=a&page=1" gives
// daterange, page. An "&" left unescaped inside a value therefore shows up as an extra name. A
// target without a query gives one empty name.
QStringList queryKeys(const QString &target) {
    QStringList keys;
    for (const QString &item : target.section(QLatin1Char('?'), 1).split(QLatin1Char('&')))
        keys << item.section(QLatin1Char('='), 0, 0);
    return keys;
}

// Keys in the order the report keeps them. A null report and one without agents both give an empty
// list, so callers check the report itself first.
QStringList agentKeys(const Report *report) {
    QStringList keys;
    if (report && report->agents)
        for (const auto &entry : report->agents->entries())
            keys << entry.first;
    return keys;
}

// Not loading is no sufficient sign that start-up is over: aFreshStartPublishesInOrder shows a
// state that has the report and is not loading while the agent list is still absent. An error also
// ends the wait, so tests of failures do not hang here.
bool reportsSettled(const DisplayPerformanceCubit &cubit) {
    const DisplayPerformanceState &state = cubit.state();
    return !state.isLoading && (state.agentUserList || state.error);
}

} // namespace

class PerformanceReportsTest : public QObject {
    Q_OBJECT

    CrmTestServer server_;

    // Raised by init(), which Qt Test runs before each data row as well as each plain test, so
    // every row has a marker of its own.
    int testNumber_ = 0;

    // The report requests of the running test (each test begins with a marker request).
    QStringList targets(const char *endpoint) const {
        return server_.targetsAfter(QStringLiteral("/api/test-marker/%1").arg(testNumber_),
                                    QStringLiteral("/api/reporting/"), QLatin1String(endpoint));
    }

    // Stores the text as it is, without going through PerformanceFilter, so a test can store
    // damaged JSON too. Call it before making the cubit or page: init() has removed the key, and
    // start-up reads it.
    void storeFilter(const QByteArray &json) {
        await(SharedPref::preferences().setString(PerformanceService::lastFilterKey, QString::fromUtf8(json)));
    }

    // A holder as a page takes it, once its start-up has finished.
    std::unique_ptr<DisplayPerformanceCubit> started() {
        auto cubit = sl().make<DisplayPerformanceCubit>();
        // QTRY_VERIFY returns without a value when it fails, which a function returning a pointer
        // cannot do, so a lambda takes that return. After a failure the cubit is still handed back
        // and the caller goes on.
        [&] { QTRY_VERIFY(reportsSettled(*cubit)); }();
        return cubit;
    }

    // A request the server answers after the late answer under test: once it is back, that one is too.
    void awaitMarkerAfter(int delayMs) {
        // The delay also gives work still queued in the event loop the time to send its request,
        // so a check that nothing was asked means something afterwards.
        server_.fault(QStringLiteral("/api/permissions"), 200, R"({"marker":true})", false, delayMs);
        HttpClient plain;
        await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1/api/permissions").arg(server_.port))));
    }

private Q_SLOTS:
    // Runs once for the whole class. The injector must be set up before the first sl().make, and
    // what a test changes on the shared server is put back by init().
    void initTestCase() {
        server_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        await(setupInjector());
    }

    // The marker goes last, so the requests of the sign-in and the clean-up lie before it and
    // targets() leaves them out.
    void init() {
        server_.server.clearFaults();
        // bothShapesGiveEqualRecords leaves the nested shape behind, so the shape is put back for
        // each row.
        server_.server.performance().setShape(QStringLiteral("acme"), PerformanceStore::Shape::sections);
        server_.signIn();
        await(SharedPref::preferences().removePreference(PerformanceService::lastFilterKey));
        HttpClient plain;
        try {
            // The number is raised while the address is built, before anything is sent, so
            // targets() already looks for the new marker when the 404 throws.
            await(plain.get(QUrl(
                QStringLiteral("http://acme.localhost:%1/api/test-marker/%2").arg(server_.port).arg(++testNumber_))));
        } catch (...) { // 404 by design
        }
    }

    // An empty storedFilter means that none is stored. The other rows narrow the reports by date
    // or by agent, so the shapes are also compared on filtered figures.
    void bothShapesGiveEqualRecords_data() {
        QTest::addColumn<QByteArray>("storedFilter");
        QTest::newRow("everything") << QByteArray();
        QTest::newRow("two days") << QByteArray(R"({"dateRange":"2026-11-02 00:00:00 - 2026-11-03 23:59:59"})");
        QTest::newRow("one agent") << QByteArray(R"({"userExt":"1001"})");
        QTest::newRow("nobody") << QByteArray(R"({"userExt":"1004"})");
    }

    // Loads the same reports twice, once in each shape the server can send, and expects the parsed
    // records to be equal.
    void bothShapesGiveEqualRecords() {
        QFETCH(QByteArray, storedFilter);
        if (!storedFilter.isEmpty())
            storeFilter(storedFilter);
        // Without a stored filter, start-up asks for the inbound report alone; the switch brings
        // in the outbound one. The inner lambda takes the bare return of QTRY_VERIFY, as in
        // started().
        auto withBothReports = [this] {
            auto cubit = started();
            cubit->switchToOutPerformance();
            [&] { QTRY_VERIFY(cubit->state().outPerformanceData && !cubit->state().isLoading); }();
            return cubit;
        };
        auto sections = withBothReports();
        // The shape may change only now that the first cubit holds both its reports; earlier, a
        // request still to come would have been answered in the nested shape.
        server_.server.performance().setShape(QStringLiteral("acme"), PerformanceStore::Shape::nested);
        auto nested = withBothReports();
        const DisplayPerformanceState &a = sections->state();
        const DisplayPerformanceState &b = nested->state();
        // The comparisons below follow these pointers, so a missing report has to stop the test
        // here.
        QVERIFY(a.performanceData && b.performanceData && a.outPerformanceData && b.outPerformanceData);
        QCOMPARE(a.report()->toJson().dump(), b.report()->toJson().dump());
        QVERIFY(*a.performanceData->data == *b.performanceData->data);
        QCOMPARE(a.outPerformanceData->data->agentRows, b.outPerformanceData->data->agentRows);
        QVERIFY(a.outPerformanceData->data->totals == b.outPerformanceData->data->totals);
        // Checked for the nested shape by itself and not compared, unlike the rows and totals
        // above.
        QVERIFY(b.outPerformanceData->data->dateRows.isEmpty());
        // The choices: the older server sends ids as reals and its agents as "users".
        QVERIFY(a.agentUserList == b.agentUserList);
        QVERIFY(a.groupsList == b.groupsList);
        // Two empty lists would be equal too, so fixed values from the test data show that the
        // lists were really read.
        QCOMPARE(b.agentUserList->agents->size(), 4);
        QCOMPARE(b.agentUserList->agents->first().id, 1001);
        QCOMPARE(b.groupsList->groups->last().name, QStringLiteral("Support & Billing"));
    }

    // The bodies replace the inbound report's answer. firstCalls is the agentCalls expected for
    // the first agent, and -1 skips that check.
    void sectionsEdgeCases_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("firstCalls"); // -1: none
        // An agent without a name, or with an empty one, is named after its place in the list. The
        // 7 is no object and is skipped but still counts as place 1, so the third entry becomes
        // agent_2.
        QTest::newRow("unnamed and skipped agents")
            << QByteArray(R"({"status":true,"data":{"agents":[{"agent_calls":5},7,{"agent_name":""}]}})")
            << QStringList{"agent_0", "agent_2"} << 5;
        // The later Omar replaces the figures of the first but not his place: the keys stay Omar,
        // Sara, and Omar's calls become 3, read from the text "3.0".
        QTest::newRow("a repeated name keeps its first place")
            << QByteArray(R"({"data":{"agents":[{"agent_name":"Omar","agent_calls":1},)"
                          R"({"agent_name":"Sara","agent_calls":2},{"agent_name":"Omar","agent_calls":"3.0"}]}})")
            << QStringList{"Omar", "Sara"} << 3;
        // A null summary still gives a report, just one without figures.
        QTest::newRow("null summary") << QByteArray(R"({"data":{"summary":null}})") << QStringList{} << -1;
        // Numbers in a list give no agents here, and the report is still accepted.
        QTest::newRow("older report with a list of agents")
            << QByteArray(R"({"data":{"report":{"agents":[1,2]}}})") << QStringList{} << -1;
    }

    void sectionsEdgeCases() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, keys);
        QFETCH(int, firstCalls);
        server_.fault(QStringLiteral("/api/reporting/performance"), 200, body);
        auto cubit = started();
        const Report *report = cubit->state().report();
        QVERIFY(report);
        QCOMPARE(agentKeys(report), keys);
        // Accepts both a missing queue list and an empty one, since the bodies name no queues.
        QVERIFY(report->resultsForQueues.value_or(QList<performance::QueueResult>{}).isEmpty());
        // A total the server did not send stays unset and does not turn into 0.
        QCOMPARE(report->overallTotalCalls, std::nullopt);
        // The rows with -1 have no agents, and first() must not be called on an empty list.
        if (firstCalls >= 0)
            QCOMPARE(report->agents->entries().first().second.agentCalls, firstCalls);
    }

    // sixToTen is the count expected in the second service level bucket; it is not looked at when
    // buckets is 0.
    void derivedFigures_data() {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<double>("answerRate");
        QTest::addColumn<int>("buckets");
        QTest::addColumn<qint64>("sixToTen");
        // 150 of 200 calls is 75 percent. The server sends three buckets, yet nine are listed, and
        // the absent 6_to_10 reads as 0.
        QTest::newRow("three in four answered")
            << QByteArray(R"({"overall_total_calls":200,"overall_answered_calls":150,)"
                          R"("service_level":{"0_to_5":4,"11_to_15":2,"41_to_up":1}})")
            << 75.0 << 9 << qint64(0);
        // With 0 calls the rate is 0 and not the result of a division by zero. Without a
        // service_level there are no buckets at all.
        QTest::newRow("no calls") << QByteArray(R"({"overall_total_calls":0,"overall_answered_calls":0})") << 0.0 << 0
                                  << qint64(-1);
        // Counts sent as texts are read as numbers: "2.0" of "8" is 2 / 8, or 25 percent, and
        // "5.0" becomes 5.
        QTest::newRow("counts as texts")
            << QByteArray(
                   R"({"overall_total_calls":"8","overall_answered_calls":"2.0","service_level":{"6_to_10":"5.0"}})")
            << 25.0 << 9 << qint64(5);
    }

    void derivedFigures() {
        QFETCH(QByteArray, summary);
        QFETCH(double, answerRate);
        QFETCH(int, buckets);
        QFETCH(qint64, sixToTen);
        server_.fault(QStringLiteral("/api/reporting/performance"), 200,
                      R"({"status":true,"data":{"summary":)" + summary + "}}");
        auto cubit = started();
        QCOMPARE(cubit->getAnswerRatePercentage(), answerRate);
        const auto levels = cubit->getServiceLevelData();
        QCOMPARE(levels.size(), buckets);
        // The order of the buckets is fixed, whichever of them the server sent: index 1 is 6-10s
        // and the last is 41s+. An empty list has neither, hence the guard.
        if (buckets) {
            QCOMPARE(levels[1].first, QStringLiteral("6-10s"));
            QCOMPARE(levels[1].second, sixToTen);
            QCOMPARE(levels.last().first, QStringLiteral("41s+"));
        }
    }

    // Records one step for each published state, so an extra, missing or swapped publication fails
    // even when the final state is right.
    void aFreshStartPublishesInOrder() {
        auto cubit = sl().make<DisplayPerformanceCubit>();
        // L stands for loading, R for the inbound report being there and O for the agent list
        // being there; "LR-" is loading with a report but no agents yet.
        auto step = [&cubit] {
            const DisplayPerformanceState &state = cubit->state();
            return QStringLiteral("%1%2%3").arg(state.isLoading ? "L" : "-", state.performanceData ? "R" : "-",
                                                state.agentUserList ? "O" : "-");
        };
        // The first state is noted by hand, as no signal for it can reach a connection made
        // afterwards.
        QStringList steps{step()};
        connect(cubit.get(), &CubitBase::stateChanged, this, [&] { steps << step(); });
        QTRY_VERIFY(reportsSettled(*cubit));
        // reportsSettled already holds at the fourth step, so the last two have to be published
        // before the wait above next looks at its condition.
        QCOMPARE(steps, (QStringList{"L--", "-R-", "LR-", "-RO", "LRO", "-RO"}));
        QCOMPARE(targets("performance"), QStringList{"/api/reporting/performance?page=1"});
        QVERIFY(targets("outPerformance").isEmpty());
    }

    // A stored range makes start-up load the outbound report too, which a start without a filter
    // does not do.
    void aStoredRangeReloadsBothReports() {
        storeFilter(R"({"dateRange":"2026-11-02 00:00:00 - 2026-11-03 23:59:59","userExt":null,"groupExt":null})");
        auto cubit = started();
        // The explicit nulls for agent and queue count as not set, so the date is the one filter
        // shown as active.
        QVERIFY(cubit->state().hasDateFilter);
        QVERIFY(!cubit->state().hasAgentFilter);
        // Restoring sets the filter text but not the picked dates; filterByDateRange is what fills
        // fromDate, as eachClearReloadsWithTheRest shows.
        QCOMPARE(cubit->state().fromDate, std::nullopt);
        QCOMPARE(CrmTestServer::queryValue(targets("performance").last(), "daterange"), twoDays);
        QCOMPARE(CrmTestServer::queryValue(targets("outPerformance").last(), "daterange"), twoDays);
        QCOMPARE(cubit->state().report()->overallTotalCalls, 150);
    }

    // Three kinds of damage: text that does not parse, a field of the wrong type, and valid JSON
    // that is not an object.
    void aDamagedStoredFilterIsIgnored_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("not JSON") << QByteArray("{dateRange: soon");
        QTest::newRow("a number for the agent") << QByteArray(R"({"userExt":1001})");
        QTest::newRow("a list") << QByteArray(R"(["2026-11-02"])");
    }

    void aDamagedStoredFilterIsIgnored() {
        QFETCH(QByteArray, stored);
        storeFilter(stored);
        auto cubit = started();
        // A damaged filter is dropped whole, and start-up goes on as if none were stored, so the
        // outbound report is not requested either.
        QCOMPARE(cubit->state().currentFilter, std::nullopt);
        QVERIFY(targets("outPerformance").isEmpty());
    }

    // Stored values may carry "&" or "#": the server still receives exactly them, in the fixed order.
    void everyQueryValueArrivesIntact() {
        // An unescaped "#" would start the URL's fragment and cut off group_ext and page, while an
        // unescaped "&" would cut the queue to 5001 and add a second page. The names and values
        // below would show both.
        storeFilter(QByteArray::fromStdString(
            PerformanceFilter{twoDays, QStringLiteral("10#01"), QStringLiteral("5001&page=9")}.toJson().dump()));
        auto cubit = started();
        const QString inbound = targets("performance").last();
        QCOMPARE(queryKeys(inbound), (QStringList{"daterange", "user_ext", "group_ext", "page"}));
        QCOMPARE(CrmTestServer::queryValue(inbound, "daterange"), twoDays);
        // 0x23 is "#", so the expected value is the stored 10#01.
        QCOMPARE(CrmTestServer::queryValue(inbound, "user_ext"),
                 QStringLiteral("10") + QChar(0x23) + QStringLiteral("01"));
        QCOMPARE(CrmTestServer::queryValue(inbound, "group_ext"), QStringLiteral("5001&page=9"));
        QCOMPARE(CrmTestServer::queryValue(inbound, "page"), QStringLiteral("1"));
        // The outbound report is narrowed to the queue too.
        const QString outbound = targets("outPerformance").last();
        QCOMPARE(queryKeys(outbound), (QStringList{"daterange", "user_ext", "group_ext", "page"}));
        QCOMPARE(CrmTestServer::queryValue(outbound, "group_ext"), QStringLiteral("5001&page=9"));
    }

    void eachClearReloadsWithTheRest_data() {
        QTest::addColumn<int>("part"); // 0 date, 1 agent, 2 queue
        QTest::addColumn<QString>("dateRange");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("queue");
        QTest::newRow("date") << 0 << "<none>"
                              << "1001"
                              << "5001";
        QTest::newRow("agent") << 1 << twoDays << "<none>"
                               << "5001";
        QTest::newRow("queue") << 2 << twoDays << "1001"
                               << "<none>";
    }

    void eachClearReloadsWithTheRest() {
        QFETCH(int, part);
        QFETCH(QString, dateRange);
        QFETCH(QString, agent);
        QFETCH(QString, queue);
        auto cubit = started();
        // The three filters add up: after the third call date, agent and queue are all set, so
        // each clear has two others to keep.
        await(cubit->filterByDateRange(dayOne, dayTwoEnd));
        await(cubit->filterByAgent(QStringLiteral("1001"), QStringLiteral("Amira Haddad")));
        await(cubit->filterByGroup(QStringLiteral("5001"), QStringLiteral("Sales")));
        QCOMPARE(cubit->state().fromDate, DateRangeDraft::wallClock(QDate(2026, 11, 2), QTime(0, 0)));
        await(part == 0 ? cubit->clearDateFilter() : part == 1 ? cubit->clearAgentFilter() : cubit->clearQueueFilter());
        const QString inbound = targets("performance").last();
        const QString outbound = targets("outPerformance").last();
        QCOMPARE(CrmTestServer::queryValue(inbound, "daterange"), dateRange);
        QCOMPARE(CrmTestServer::queryValue(inbound, "user_ext"), agent);
        QCOMPARE(CrmTestServer::queryValue(inbound, "group_ext"), queue);
        QCOMPARE(CrmTestServer::queryValue(outbound, "daterange"), dateRange);
        QCOMPARE(CrmTestServer::queryValue(outbound, "user_ext"), agent);
        QCOMPARE(CrmTestServer::queryValue(outbound, "group_ext"), queue);
        QVERIFY(!cubit->state().isLoading);
        // The agent's shown name is held apart from the extension in the filter, so clearing has
        // to remove both.
        if (part == 1) {
            QCOMPARE(cubit->state().selectedAgentName, std::nullopt);
            QCOMPARE(cubit->state().currentFilter->userExt, std::nullopt);
        }
        // What a later visit restores is what remains.
        const PerformanceFilter stored = PerformanceService().getLastFilter();
        QCOMPARE(stored.dateRange.value_or(QStringLiteral("<none>")), dateRange);
        QCOMPARE(stored.userExt.value_or(QStringLiteral("<none>")), agent);
        QCOMPARE(stored.groupExt.value_or(QStringLiteral("<none>")), queue);

        // Clearing everything keeps the preference key, with three nulls in it, and the request is
        // the same as on a fresh start.
        await(cubit->clearAllFilters());
        QCOMPARE(targets("performance").last(), QStringLiteral("/api/reporting/performance?page=1"));
        QCOMPARE(SharedPref::preferences().getString(PerformanceService::lastFilterKey),
                 QStringLiteral(R"({"dateRange":null,"userExt":null,"groupExt":null})"));
    }

    void aSupersededFilterAnswerIsDropped() {
        auto cubit = started();
        // A fault answers a single request, so the first filter gets 999 calls after 300 ms and
        // the second gets the real report.
        server_.fault(QStringLiteral("/api/reporting/performance"), 200,
                      R"({"status":true,"data":{"summary":{"overall_total_calls":999}}})", false, 300);
        // A QCoro task starts running when it is called, so this request leaves before the next
        // one and takes the fault, although it is awaited later.
        QCoro::Task<void> older = cubit->filterByDateRange(dayOne, QStringLiteral("2026-11-02 23:59:59"));
        await(cubit->filterByDateRange(dayOne, dayTwoEnd));
        QVERIFY(cubit->state().isLoading); // the older request still runs
        // Now the late 999 arrives. The report must stay at 150, and loading must end only with
        // this last request.
        await(std::move(older));
        QCOMPARE(cubit->state().report()->overallTotalCalls, 150);
        QVERIFY(!cubit->state().isLoading);
    }

    void reportErrorsStaySeparateAndRetryKeepsTheFilters() {
        auto cubit = started();
        // Only the outbound report fails, while the filter reloads both.
        server_.fault(QStringLiteral("/api/reporting/outPerformance"), 500, "<html>down</html>", true);
        await(cubit->filterByAgent(QStringLiteral("1002"), QStringLiteral("Omar Khalil")));
        QCOMPARE(cubit->state().outboundError, failedLoad);
        QCOMPARE(cubit->state().inboundError, std::nullopt);
        // A successful inbound reload must leave the outbound error standing.
        await(cubit->reloadInbound());
        QCOMPARE(cubit->state().outboundError, failedLoad);
        // The fault is used up, so this answer is real, and the request still has to carry agent
        // 1002.
        await(cubit->reloadOutbound()); // the Retry
        QCOMPARE(cubit->state().outboundError, std::nullopt);
        QCOMPARE(CrmTestServer::queryValue(targets("outPerformance").last(), "user_ext"), QStringLiteral("1002"));
        QCOMPARE(cubit->state().outPerformanceData->data->totals->totalCalls, 26);
    }

    void optionLists_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("ids"); // "none", or the ids joined by ","; "fails"
        // A null agents field falls back to users. The id 12.9 is cut to 12, and the 3 is skipped
        // because it is no object.
        QTest::newRow("users in place of agents")
            << QByteArray(R"({"data":{"agents":null,"users":[{"id":12.9},3]}})") << "12";
        // The agents field is there, so users is not consulted; an object is no list, which leaves
        // agents unset.
        QTest::newRow("an empty object does not fall back")
            << QByteArray(R"({"data":{"agents":{},"users":[{"id":1}]}})") << "none";
        QTest::newRow("a bare list") << QByteArray(R"({"success":true,"data":[{"id":7,"name":"Lina"},"x"]})") << "7";
        // Unlike the report's counts, an id sent as text is refused.
        QTest::newRow("an id as text") << QByteArray(R"({"data":[{"id":"7"}]})") << "fails";
        // The flag has to be a boolean: the number 1 fails the whole answer, even with a valid
        // empty list.
        QTest::newRow("success as a number") << QByteArray(R"({"success":1,"data":[]})") << "fails";
    }

    void optionLists() {
        QFETCH(QByteArray, body);
        QFETCH(QString, ids);
        // Start-up asks for the agents itself, so it must finish before the fault is set or it
        // would use the fault up.
        auto cubit = started();
        const auto listed = cubit->state().agentUserList;
        server_.fault(QStringLiteral("/api/reporting/attendance/users"), 200, body);
        try {
            const AgentUserResponse users = await(cubit->getAgentUsers());
            QStringList found;
            for (const AgentUser &user : users.agents.value_or(QList<AgentUser>{}))
                found << QString::number(user.id.value_or(-1));
            // Also catches a failure that did not happen: a list that was read gives "7" or
            // "none", which is not "fails".
            QCOMPARE(users.agents ? found.join(QLatin1Char(',')) : QStringLiteral("none"), ids);
        } catch (const std::exception &error) {
            QCOMPARE(QStringLiteral("fails"), ids);
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Unexpected error occurred"));
        }
        // getAgentUsers hands its result to the caller and leaves the published list alone,
        // whether it succeeds or throws.
        QVERIFY(cubit->state().agentUserList == listed);
    }

    void theOutboundPageGoneBeforeItsFirstFrameAsksNothing() {
        storeFilter(R"({"groupExt":"5001"})");
        {
            // The page is destroyed at the end of this block, before the event loop has run.
            auto page = std::make_unique<OutPerformanceScreen>();
            page->show();
        }
        awaitMarkerAfter(50);
        QVERIFY(targets("outPerformance").isEmpty());
    }

    void theOutboundPageSwitchesAfterItsFirstFrame() {
        storeFilter(R"({"groupExt":"5001","userExt":"1001"})");
        OutPerformanceScreen page;
        page.resize(1100, 700);
        page.show();
        // The switch follows the first frame, so it is awaited first; before it the state could
        // look settled without the outbound report.
        QTRY_VERIFY(page.cubit()->state().isOutPerformance);
        QTRY_VERIFY(reportsSettled(*page.cubit()) && page.cubit()->state().outPerformanceData);
        // The stored queue is left out of this page's outbound requests, while the cubit alone
        // sends it, as everyQueryValueArrivesIntact shows. The data awaited above means that there
        // was a request to look at.
        for (const QString &target : targets("outPerformance"))
            QCOMPARE(CrmTestServer::queryValue(target, "group_ext"), QStringLiteral("<none>"));
        auto *view = page.findChild<PerformanceReportView *>();
        QTRY_COMPARE(view->body(), PerformanceReportView::Body::figures);
    }

    void pagesShowLoadingFailureAndFigures() {
        server_.fault(QStringLiteral("/api/reporting/performance"), 500, "<html>down</html>", true);
        PerformanceScreen page(false);
        page.resize(1100, 700);
        page.show();
        auto *view = page.findChild<PerformanceReportView *>();
        // Checked directly after show(), before the event loop can deliver the failing answer.
        QCOMPARE(view->body(), PerformanceReportView::Body::loading);
        QTRY_COMPARE(view->body(), PerformanceReportView::Body::error);
        // The rest of start-up must be over before the next fault is set, so that the filter's
        // request is the one to meet it.
        QTRY_VERIFY(reportsSettled(*page.cubit()));
        QVERIFY(!targets("outPerformance").size());
        // Retry asks again with the filters the chips show, as Refresh does.
        server_.fault(QStringLiteral("/api/reporting/performance"), 500, "<html>down</html>", true);
        await(page.cubit()->filterByAgent(QStringLiteral("1002"), QStringLiteral("Omar Khalil")));
        QCOMPARE(view->body(), PerformanceReportView::Body::error);
        auto *retry = view->findChild<QAbstractButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        // The second fault is used up by the filter, so the click gets real figures, and the
        // request must still name agent 1002.
        retry->click();
        QTRY_COMPARE(view->body(), PerformanceReportView::Body::figures);
        QCOMPARE(CrmTestServer::queryValue(targets("performance").last(), "user_ext"), QStringLiteral("1002"));
    }
};

// The pages are widgets, so the test needs the full application object that this macro makes when
// Qt Widgets is in use.
QTEST_MAIN(PerformanceReportsTest)
#include "test_performance_reports.moc"
