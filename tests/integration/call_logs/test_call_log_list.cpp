#include "Features/crm_features/call_logs_features/logic/display_call_log_cubit.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/fake_clock.h"

#include <QtTest>

using server_test::await;

namespace {

DevJson callLogRow(int id, const char *direction, const char *outcome = nullptr, const char *status = nullptr) {
    DevJson row{{"id", id}, {"phone_number", "+97150000" + std::to_string(1000 + id)}, {"direction", direction}};
    if (outcome)
        row["outcome"] = outcome;
    if (status)
        row["status"] = status;
    row["subject"] = "Call " + std::to_string(id);
    return row;
}

QList<int64_t> callLogIdsOf(const QList<CallLog> &rows) {
    QList<int64_t> ids;
    for (const CallLog &row : rows)
        ids << row.id().value_or(-1);
    return ids;
}

bool callLogsSettled(const DisplayCallLogState &state) {
    return !state.isLoading && !state.isLoadingMore && !state.isLoadingStatuses && state.response.has_value();
}

} // namespace

// The call-log list state holder against the local contact-centre server: missed calls left out while paging
// follows the server, the search delay on the application clock, stale pages, chips and filters.
class CallLogListTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    std::unique_ptr<FakeClock> clock_;

    CallLogStore &store() { return crm_.server.callLogStore(); }
    QStringList listRequests() const { return crm_.targets(QStringLiteral("/api/calllogs?")); }

    std::unique_ptr<DisplayCallLogCubit> loadedList() {
        auto cubit = std::make_unique<DisplayCallLogCubit>();
        [&] { QTRY_VERIFY(callLogsSettled(cubit->state())); }();
        return cubit;
    }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    void init() {
        crm_.server.clearFaults();
        crm_.signIn();
        clock_ = std::make_unique<FakeClock>();
    }

    void cleanup() { clock_.reset(); }

    // 15 rows a page: the first pages hold only missed calls, written in several letter cases.
    void missedCallsAreLeftOutWhilePagingFollowsTheServer_data() {
        QTest::addColumn<int>("missedPages");
        QTest::addColumn<QList<int64_t>>("firstIds");
        QTest::addColumn<int64_t>("currentPage");
        QTest::newRow("none missed") << 0 << QList<int64_t>{1, 2} << int64_t(1);
        QTest::newRow("page 1 missed") << 1 << QList<int64_t>{16, 17} << int64_t(2);
        QTest::newRow("pages 1 to 3 missed") << 3 << QList<int64_t>{46, 47} << int64_t(4);
    }
    void missedCallsAreLeftOutWhilePagingFollowsTheServer() {
        QFETCH(int, missedPages);
        QFETCH(QList<int64_t>, firstIds);
        QFETCH(int64_t, currentPage);
        const char *missed[] = {"missed", "MISSED", "Missed", "mIsSeD"};
        DevJson rows = DevJson::array();
        int id = 0;
        for (; id < missedPages * 15; ++id)
            rows.push_back(callLogRow(id + 1, missed[id % 4]));
        rows.push_back(callLogRow(++id, "inbound"));
        rows.push_back(callLogRow(++id, "outbound"));
        rows.push_back(callLogRow(++id, " missed")); // not quite the word: shown
        store().setRows(QStringLiteral("acme"), rows);
        auto cubit = loadedList();
        QCOMPARE(callLogIdsOf(cubit->state().allRows).mid(0, 2), firstIds);
        QCOMPARE(cubit->state().allRows.size(), 3);
        QCOMPARE(cubit->state().currentPage, currentPage);
        QVERIFY(!cubit->state().hasMoreData);
    }

    // A list made only of missed calls stops after a bounded number of pages instead of walking them all.
    void skippingPagesOfMissedCallsIsBounded() {
        DevJson rows = DevJson::array();
        for (int id = 1; id <= 15 * (DisplayCallLogCubit::hiddenPageSkips + 5); ++id)
            rows.push_back(callLogRow(id, "missed"));
        store().setRows(QStringLiteral("acme"), rows);
        const int before = int(listRequests().size());
        auto cubit = loadedList();
        QVERIFY(cubit->state().allRows.isEmpty());
        QVERIFY(cubit->state().hasMoreData);
        // The chips' page 1 and the pages they pass over, then the list's page 1 and the pages it passes over.
        QCOMPARE(int(listRequests().size()) - before, 2 * (1 + DisplayCallLogCubit::hiddenPageSkips));
    }

    // The chips walk past pages of missed calls as the list does, and stop as it does once the list has closed or
    // gone: the page asked for by then is the last.
    void chipsStopWalkingOnceTheListCloses_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("gone") << true;
    }
    void chipsStopWalkingOnceTheListCloses() {
        QFETCH(bool, destroyed);
        DevJson rows = DevJson::array();
        for (int id = 1; id <= 15 * (DisplayCallLogCubit::hiddenPageSkips + 5); ++id)
            rows.push_back(callLogRow(id, "missed"));
        store().setRows(QStringLiteral("acme"), rows);
        const int before = int(listRequests().size());
        auto cubit = std::make_unique<DisplayCallLogCubit>();
        // Before any answer: the first pages asked for are the last.
        if (destroyed)
            cubit.reset();
        else
            cubit->close();
        QTRY_VERIFY(int(listRequests().size()) > before);
        // Long enough for the walk to have asked for several more pages of the local server.
        QTest::qWait(500);
        QVERIFY2(int(listRequests().size()) - before <= 2,
                 qPrintable(QStringLiteral("%1 pages asked for").arg(int(listRequests().size()) - before)));
    }

    void chipsComeInCodePointOrder() {
        store().setRows(QStringLiteral("acme"),
                        DevJson::array({callLogRow(1, "inbound", "busy", "Answered"), callLogRow(2, "inbound", " busy"),
                                        callLogRow(3, "missed", "Zebra"), callLogRow(4, "outbound", "answered", "   "),
                                        callLogRow(5, "inbound", "Answered", "answered")}));
        auto cubit = loadedList();
        QStringList names;
        for (const CrmStatusFilter &chip : cubit->state().statuses)
            names << chip.name;
        QCOMPARE(names, (QStringList{" busy", "Answered", "answered", "busy"}));
    }

    void searchWaitsForEightHundredMillisecondsOfQuiet() {
        store().setRows(QStringLiteral("acme"), DevJson::array({callLogRow(1, "inbound"), callLogRow(2, "inbound")}));
        auto cubit = loadedList();
        const int before = int(listRequests().size());
        cubit->search(QStringLiteral("Call"));
        clock_->advance(std::chrono::milliseconds(500));
        cubit->search(QStringLiteral("Call 2"));
        cubit->search(QStringLiteral("Call 2")); // the same text again: nothing
        clock_->advance(std::chrono::milliseconds(799));
        QCOMPARE(int(listRequests().size()), before);
        QVERIFY(!cubit->state().isLoading);
        clock_->advance(std::chrono::milliseconds(1));
        QVERIFY(cubit->state().isLoading);
        QTRY_VERIFY(callLogsSettled(cubit->state()));
        QCOMPARE(int(listRequests().size()), before + 1);
        QCOMPARE(listRequests().last(), QStringLiteral("/api/calllogs?page=1&per_page=15&search=Call+2"));
        // The server here ignores the search: the list narrows the rows itself.
        QCOMPARE(callLogIdsOf(cubit->state().allRows), QList<int64_t>{2});
    }

    void chipNarrowsTheRowsAndTravelsAsStatus() {
        store().setRows(QStringLiteral("acme"),
                        DevJson::array({callLogRow(1, "inbound", "Busy"), callLogRow(2, "inbound", nullptr, "Busy"),
                                        callLogRow(3, "inbound", "Done")}));
        auto cubit = loadedList();
        QCOMPARE(cubit->state().statuses.size(), 2);
        const int64_t busy = cubit->state().statuses.constFirst().id;
        cubit->toggleStatusFilter(busy);
        QTRY_VERIFY(callLogsSettled(cubit->state()) && cubit->state().allRows.size() == 2);
        QCOMPARE(callLogIdsOf(cubit->state().allRows), (QList<int64_t>{1, 2}));
        QCOMPARE(listRequests().last(), QStringLiteral("/api/calllogs?page=1&per_page=15&status=Busy"));
        cubit->toggleStatusFilter(busy); // tapped again: cleared
        QTRY_VERIFY(callLogsSettled(cubit->state()) && cubit->state().allRows.size() == 3);
    }

    void aSupersededPageOneIsDropped() {
        store().setRows(QStringLiteral("acme"), DevJson::array({callLogRow(1, "inbound"), callLogRow(2, "inbound")}));
        auto cubit = loadedList();
        crm_.fault(QStringLiteral("/api/calllogs"), 200,
                   R"({"data":[{"current_page":1,"last_page":1,"data":[{"id":999,"direction":"inbound"}]}]})", false,
                   150);
        const int before = int(listRequests().size());
        QCoro::Task<void> first = cubit->fetchPage(1);
        QTRY_COMPARE(int(listRequests().size()), before + 1); // the slow answer is the first one's
        QCoro::Task<void> second = cubit->fetchPage(1);
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(callLogIdsOf(cubit->state().allRows), (QList<int64_t>{1, 2}));
    }

    void aRefusedDeleteKeepsTheServersMessage() {
        store().setRows(QStringLiteral("acme"), DevJson::array({callLogRow(1, "inbound")}));
        auto cubit = loadedList();
        crm_.fault(QStringLiteral("/api/calllogs/delete/1"), 200, R"({"status":false,"message":"Locked by QA"})");
        await(cubit->deleteRow(1));
        QVERIFY(!cubit->state().deleteSuccess);
        QCOMPARE(cubit->state().errorMessage, QStringLiteral("Locked by QA"));
        await(cubit->deleteRow(1));
        QVERIFY(cubit->state().deleteSuccess);
        QVERIFY(cubit->state().allRows.isEmpty());
    }
};

QTEST_MAIN(CallLogListTest)
#include "test_call_log_list.moc"
