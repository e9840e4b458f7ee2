/*
 * Each test builds a real call list and signs in to a local server, then compares the list's state
 * with the requests the server logged. A new list starts loading by itself, so most tests first
 * wait for it to settle, then plant a canned answer and drive the list by searching, paging or
 * changing dates. Network answers arrive in real time while search delays pass only when the fake
 * clock is advanced. Tests of overlapping queries therefore wait until one request has reached the
 * server before starting the next, which decides which request gets the planted answer.
 */
#include "Features/crm_features/answerd_features/logic/answerd_calls_cubit.h"
#include "Features/crm_features/missed_display/logic/missed_calls_cubit.h"
#include "Features/crm_features/outbound_features/logic/outbound_cubit.h"
#include "core/services/session_manager.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/fake_clock.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using server_test::await;
using namespace std::chrono_literals;

namespace {

// Three rows of the first page of missed calls carry this number, which lets one mark be seen on
// several rows.
const QString repeatCaller = QStringLiteral("+971500000777");
// The lists show this same text for an empty 204, a 500 with an HTML body and a 401.
const QString failedPageText = QStringLiteral("Unexpected error: Exception: Unexpected error occurred");

// Initial counts as unsettled too, so a wait begun right after construction cannot end before the
// first load. An error does count as settled, so callers check the status themselves.
template <typename Cubit>
bool callListsSettled(const Cubit &cubit) {
    const CallListStatus status = cubit.state().status;
    return status != CallListStatus::initial && status != CallListStatus::loading &&
           status != CallListStatus::loadingMore;
}

// Takes what follows the first question mark and decodes the range. A target without a range gives
// an empty string.
QString dateRangeOf(const QString &target) {
    return QUrlQuery(target.section(QLatin1Char('?'), 1))
        .queryItemValue(QStringLiteral("daterange"), QUrl::FullyDecoded);
}

// A row without an id adds an empty string, so the result has one entry per row.
template <typename Row>
QStringList linkedIds(const QList<Row> &rows) {
    QStringList ids;
    for (const Row &row : rows)
        ids << row.linkedid.value_or(QString());
    return ids;
}

} // namespace

// The three call-list state holders against the local reporting server: paging, the 450 ms search, date
// ranges, answers of superseded queries, a failed next page, mark-done, the forced sign-out and close.
class CallListStateHoldersTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    std::unique_ptr<FakeClock> clock_;

    // The list's requests since the test began, by their running number: the log keeps only the latest ones.
    QStringList targets(const char *list) const {
        return crm_.targetsSince(testStart_, QStringLiteral("/api/reporting/") + QLatin1String(list));
    }
    // Taken at the start of init(), so requests of earlier tests stay out of targets().
    quint64 testStart_ = 0;

    // No fetch is called here: constructing the list starts page 1.
    template <typename Cubit>
    std::unique_ptr<Cubit> loaded() {
        auto cubit = std::make_unique<Cubit>();
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in one that
        // returns a pointer, hence the void lambda. After a timeout the failure is recorded but
        // the unsettled list is still returned.
        [&] { QTRY_VERIFY(callListsSettled(*cubit)); }();
        return cubit;
    }

    // A request that the server answers after the late answer under test: once it is back, that one is too.
    void awaitMarkerAfter(int delayMs) {
        // The delay has to outlast what remains of the late answer's own delay, or the marker
        // comes back first and the check that follows proves nothing.
        crm_.fault(QStringLiteral("/api/permissions"), 200, R"({"marker":true})", false, delayMs);
        HttpClient plain;
        await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1/api/permissions").arg(crm_.port))));
    }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    void init() {
        testStart_ = crm_.mark();
        // A planted answer that an earlier test did not use up would otherwise be given to this
        // one.
        crm_.server.clearFaults();
        crm_.signIn();
        SharedPref &prefs = SharedPref::preferences();
        // Marking a call done signs it with these two names, joined as "Amira Haddad".
        await(prefs.setString(QStringLiteral("firstName"), QStringLiteral("Amira")));
        await(prefs.setString(QStringLiteral("lastName"), QStringLiteral("Haddad")));
        clock_ = std::make_unique<FakeClock>();
    }

    // Each test's list is a local variable, so it is destroyed before the clock it ran on.
    void cleanup() { clock_.reset(); }

    void pagesAppendUntilTheLastOne() {
        auto cubit = loaded<AnswerdCallsCubit>();
        QCOMPARE(cubit->state().status, CallListStatus::success);
        QCOMPARE(cubit->state().allCalls.size(), 25);
        QVERIFY(cubit->state().hasMoreData);
        await(cubit->loadMoreMissedCalls());
        QCOMPARE(cubit->state().allCalls.size(), 50);
        // With no search typed, the filtered rows match all rows after an append as well.
        QCOMPARE(cubit->state().filteredCalls, cubit->state().allCalls);
        QCOMPARE(cubit->state().currentPage, 2);
        QCOMPARE(targets("inbound").last(), QStringLiteral("/api/reporting/inbound?page=2"));

        // One day has 36 calls: two pages, then nothing more is asked for.
        await(cubit->filterByDateRange(QStringLiteral("2026-11-5 00:00:00"), QStringLiteral("2026-11-5 23:59:59")));
        await(cubit->loadMoreMissedCalls());
        // The date filter replaced the 50 rows with its own first 25, and the next page added the
        // remaining 11.
        QCOMPARE(cubit->state().allCalls.size(), 36);
        QVERIFY(!cubit->state().hasMoreData);
        const int before = int(targets("inbound").size());
        await(cubit->loadMoreMissedCalls());
        QCOMPARE(int(targets("inbound").size()), before);
    }

    void withoutASessionTheListReportsIt() {
        await(SharedPref::preferences().removePreference(QStringLiteral("accessToken")));
        auto cubit = std::make_unique<OutboundCubit>();
        // Checked without waiting: with no token the error is already set when the constructor
        // returns.
        QCOMPARE(cubit->state().status, CallListStatus::error);
        QCOMPARE(cubit->state().errorMessage, QStringLiteral("Authentication error: Missing token or domain"));
    }

    void aFailedFirstPageShowsTheError() {
        // A 204 is a success status, yet without a body there is no page to read, so the list
        // treats it as a failure.
        crm_.fault(QStringLiteral("/api/reporting/outbound"), 204, QByteArray());
        auto cubit = loaded<OutboundCubit>();
        QCOMPARE(cubit->state().status, CallListStatus::error);
        QCOMPARE(cubit->state().errorMessage, failedPageText);
        QVERIFY(!cubit->state().hasMoreData);
    }

    void aFailedNextPageKeepsTheRowsAndOffersARetry() {
        auto cubit = loaded<OutboundCubit>();
        crm_.fault(QStringLiteral("/api/reporting/outbound"), 500, "<html>down</html>", true);
        await(cubit->loadMoreOutboundCalls());
        // A failed next page leaves the status at success and puts its text in loadMoreError. The
        // errorMessage field stays empty, and hasMoreData stays true so that the page can be asked
        // for again.
        QCOMPARE(cubit->state().status, CallListStatus::success);
        QCOMPARE(cubit->state().allCalls.size(), 25);
        QCOMPARE(cubit->state().loadMoreError, failedPageText);
        QCOMPARE(cubit->state().errorMessage, std::nullopt);
        QVERIFY(cubit->state().hasMoreData);
        await(cubit->loadMoreOutboundCalls()); // the retry
        QCOMPARE(cubit->state().allCalls.size(), 50);
        QCOMPARE(cubit->state().loadMoreError, std::nullopt);
    }

    void twoSearchesWithinTheDelaySendOneRequest() {
        auto cubit = loaded<MissedCallsCubit>();
        const int before = int(targets("missed").size());
        cubit->searchMissedCalls(QStringLiteral("Omar"));
        clock_->advance(300ms);
        cubit->searchMissedCalls(QStringLiteral("Sara Nasser "));
        // 749 ms have now passed since "Omar" but only 449 since the second text. No request yet
        // means that typing again restarted the delay.
        clock_->advance(449ms);
        QCOMPARE(int(targets("missed").size()), before);
        // The text is kept as typed, with its trailing space, while the request below carries it
        // trimmed.
        QCOMPARE(cubit->searchText(), QStringLiteral("Sara Nasser "));
        clock_->advance(1ms);
        QTRY_COMPARE(int(targets("missed").size()), before + 1);
        QCOMPARE(targets("missed").last(), QStringLiteral("/api/reporting/missed?search=Sara+Nasser&page=1"));
        QTRY_VERIFY(callListsSettled(*cubit));

        cubit->searchMissedCalls(QStringLiteral("Sara Nasser  ")); // the query in force: nothing
        cubit->searchMissedCalls(QStringLiteral("x"));
        cubit->searchMissedCalls(QString()); // typed and deleted within the delay
        clock_->advance(1s);
        cubit->resetSearch();
        QTRY_VERIFY(callListsSettled(*cubit));
        // One request for "Sara Nasser" and one without a search. The repeated query, the "x" and
        // the reset add none of their own.
        QCOMPARE(targets("missed").size(), before + 2);
        QCOMPARE(targets("missed").last(), QStringLiteral("/api/reporting/missed?page=1"));
        QCOMPARE(cubit->searchText(), QString());
    }

    void aLateAnswerOfASupersededSearchIsDropped() {
        auto cubit = loaded<AnswerdCallsCubit>();
        crm_.fault(QStringLiteral("/api/reporting/inbound"), 200,
                   R"({"data":{"current_page":1,"last_page":1,"data":[{"linkedid":"stale"}]}})", false, 300);
        const int before = int(targets("inbound").size());
        cubit->searchMissedCalls(QStringLiteral("Omar"));
        clock_->advance(450ms);
        // Omar's request must be out before the next search, so that the delayed answer goes to it
        // and not to Sara's.
        QTRY_COMPARE(int(targets("inbound").size()), before + 1);
        cubit->searchMissedCalls(QStringLiteral("Sara"));
        clock_->advance(450ms);
        QTRY_VERIFY(callListsSettled(*cubit));
        QCOMPARE(targets("inbound").last(), QStringLiteral("/api/reporting/inbound?search=Sara&page=1"));
        // The stale answer was held for 300 ms from an earlier moment, so a marker held for 400 ms
        // from now returns after it. Without this wait the checks could pass before the stale row
        // had a chance to arrive.
        awaitMarkerAfter(400);
        QVERIFY(!linkedIds(cubit->state().allCalls).contains(QStringLiteral("stale")));
        QCOMPARE(cubit->state().allCalls.size(), 25);
        for (const AnsweredCall &call : cubit->state().allCalls)
            QCOMPARE(call.agentName, QStringLiteral("Sara Nasser"));
    }

    void anOlderDateRangeNeverOverwritesANewerOne() {
        auto cubit = loaded<OutboundCubit>();
        crm_.fault(QStringLiteral("/api/reporting/outbound"), 200,
                   R"({"current_page":1,"last_page":1,"data":[{"linkedid":"stale"}]})", false, 200);
        // The task starts running at once and is kept so that its end can be awaited after the
        // newer range has loaded.
        QCoro::Task<void> older =
            cubit->filterByDateRange(QStringLiteral("2026-10-1 00:00:00"), QStringLiteral("2026-10-1 23:59:59"));
        QTRY_VERIFY(!crm_.targets(QStringLiteral("/api/reporting/outbound?daterange")).isEmpty());
        await(cubit->filterByDateRange(QStringLiteral("2026-11-2 00:00:00"), QStringLiteral("2026-11-2 23:59:59")));
        // Once this returns, the older answer has been handled, so the rows below show whether it
        // overwrote anything.
        await(std::move(older));
        QCOMPARE(cubit->state().allCalls.size(), 25);
        // Ranges are sent with an unpadded day, "2026-11-2", while the rows carry "2026-11-02".
        QVERIFY(cubit->state().allCalls.first().callTime->startsWith(QLatin1String("2026-11-02")));
        QCOMPARE(cubit->state().startDate, QStringLiteral("2026-11-2 00:00:00"));
    }

    void noNextPageMixesWithAReload() {
        auto cubit = loaded<MissedCallsCubit>();
        // A next page under way when page 1 reloads: its rows are dropped.
        crm_.fault(QStringLiteral("/api/reporting/missed"), 200,
                   R"({"data":{"current_page":2,"last_page":9,"data":[{"callid":"stale"}]}})", false, 200);
        // The reload's own answer, held well past the point where the next page is asked for.
        crm_.fault(QStringLiteral("/api/reporting/missed"), 200, {}, false, 1500, true);
        QCoro::Task<void> nextPage = cubit->loadMoreMissedCalls();
        QTRY_COMPARE(cubit->state().status, CallListStatus::loadingMore);
        // The two planted answers are used in order, so page 2 must be out before the reload
        // starts, or the reload would take the stale rows.
        QTRY_VERIFY(targets("missed").last().endsWith(QLatin1String("page=2")));
        QCoro::Task<void> reload =
            cubit->filterByDateRange(QStringLiteral("2026-11-5 00:00:00"), QStringLiteral("2026-11-5 23:59:59"));
        // While page 1 reloads, no next page is asked for.
        QTRY_VERIFY(targets("missed").last().startsWith(QLatin1String("/api/reporting/missed?daterange")));
        QCOMPARE(cubit->state().status, CallListStatus::loading);
        const int before = int(targets("missed").size());
        // Called while the status is loading, this ends without a request, as the unchanged count
        // below confirms.
        await(cubit->loadMoreMissedCalls());
        await(std::move(reload));
        await(std::move(nextPage));
        QCOMPARE(int(targets("missed").size()), before);
        QCOMPARE(cubit->state().allCalls.size(), 25);
        QCOMPARE(cubit->state().currentPage, 1);
        for (const MissedCall &call : cubit->state().allCalls)
            QVERIFY(call.callTime->startsWith(QLatin1String("2026-11-05")));
    }

    void dateRangesGoWithEveryRequestUntilCleared() {
        auto cubit = loaded<AnswerdCallsCubit>();
        cubit->searchMissedCalls(QStringLiteral("Omar"));
        clock_->advance(450ms);
        QTRY_VERIFY(targets("inbound").last().contains(QLatin1String("search=Omar")));
        QTRY_VERIFY(callListsSettled(*cubit));
        // The search stays in force when a range is added, and later when the range is cleared.
        await(cubit->fetchMissedCalls(1, QStringLiteral("2026-11-1 00:00:00"), QStringLiteral("2026-11-3 23:59:59")));
        QVERIFY(cubit->state().hasDateFilter);
        QCOMPARE(dateRangeOf(targets("inbound").last()), QStringLiteral("2026-11-1 00:00:00 - 2026-11-3 23:59:59"));
        await(cubit->loadMoreMissedCalls());
        QCOMPARE(dateRangeOf(targets("inbound").last()), QStringLiteral("2026-11-1 00:00:00 - 2026-11-3 23:59:59"));

        QCoro::Task<void> clearing = cubit->clearDateFilterAsync();
        // Read before the task is awaited: the dates are dropped at once, not when the new page
        // arrives.
        QCOMPARE(cubit->state().startDate, std::nullopt);
        QCOMPARE(cubit->state().endDate, std::nullopt);
        QVERIFY(!cubit->state().hasDateFilter);
        await(std::move(clearing));
        QCOMPARE(targets("inbound").last(), QStringLiteral("/api/reporting/inbound?search=Omar&page=1"));

        // A start alone shows as a filter until the next answer, which went without a range.
        cubit->setDateRange(QStringLiteral("2026-11-1 00:00:00"), std::nullopt);
        QVERIFY(cubit->state().hasDateFilter);
        await(cubit->fetchMissedCalls());
        QCOMPARE(targets("inbound").last(), QStringLiteral("/api/reporting/inbound?search=Omar&page=1"));
        QVERIFY(!cubit->state().hasDateFilter);
    }

    void markDoneMarksEveryLoadedRowOfTheNumber() {
        auto cubit = loaded<MissedCallsCubit>();
        auto ofCaller = [&cubit](const QString &number) {
            QList<MissedCall> rows;
            for (const MissedCall &call : cubit->state().allCalls)
                if (call.callerNumber == number)
                    rows << call;
            return rows;
        };
        QCOMPARE(ofCaller(repeatCaller).size(), 3);
        QVERIFY(await(cubit->markMissedCallDone(repeatCaller)));
        for (const MissedCall &call : ofCaller(repeatCaller))
            QCOMPARE(call.doneBy, QStringLiteral("Amira Haddad"));
        QCOMPARE(cubit->state().filteredCalls, cubit->state().allCalls);
        QCOMPARE(cubit->state().status, CallListStatus::success);
        QCOMPARE(cubit->state().errorMessage, std::nullopt);
        QCOMPARE(crm_.targets(QStringLiteral("/api/reporting/missed-done/")).last(),
                 QStringLiteral("/api/reporting/missed-done/") + repeatCaller);

        const MissedCallsState before = cubit->state();
        // The result tells whether the server accepted the mark, not whether a loaded row changed.
        QVERIFY(await(cubit->markMissedCallDone(QStringLiteral("+10000000000")))); // accepted, no row of it
        QCOMPARE(cubit->state().allCalls, before.allCalls);
    }

    void aRefusedMarkDoneChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        // Status and body both count: a 201 with an empty object is accepted, while a 200 whose
        // body says false is refused.
        QTest::newRow("201") << 201 << QByteArray("{}") << true;
        QTest::newRow("refusing body") << 200 << QByteArray(R"({"status":false})") << false;
        QTest::newRow("422") << 422 << QByteArray(R"({"message":"unknown"})") << false;
    }
    void aRefusedMarkDoneChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        auto cubit = loaded<MissedCallsCubit>();
        // The second row must have a number, since value() throws on an empty one, and must not be
        // done yet for the refused cases to hold.
        const QString number = cubit->state().allCalls.at(1).callerNumber.value();
        crm_.fault(QStringLiteral("/api/reporting/missed-done/") + number, status, body);
        const MissedCallsState before = cubit->state();
        QCOMPARE(await(cubit->markMissedCallDone(number)), accepted);
        QCOMPARE(cubit->state().allCalls.at(1).isDone(), accepted);
        if (!accepted) {
            // Only the outcome of the mark is noted; the list stays as it was.
            MissedCallsState refused = before;
            refused.lastMarkDone = false;
            QCOMPARE(cubit->state(), refused);
        }
    }

    void aFourOhOneStartsOneForcedSignOut() {
        auto answered = loaded<AnswerdCallsCubit>();
        auto missed = loaded<MissedCallsCubit>();
        // Connected before the tokens are revoked, so that no sign-out can finish unseen.
        QSignalSpy finished(&SessionManager::instance(), &SessionManager::forcedLogoutFinished);
        crm_.server.revokeTokens(QStringLiteral("acme"));
        QCoro::Task<void> first = answered->loadMoreMissedCalls();
        QCoro::Task<void> second = missed->fetchMissedCalls();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(missed->state().errorMessage, failedPageText);
        QTRY_COMPARE(finished.size(), 1);
        // The wait above ends at the first signal. This round trip gives a second sign-out time to
        // show itself before the count is read again.
        awaitMarkerAfter(50);
        QCOMPARE(finished.size(), 1);
    }

    void nothingIsEmittedAfterClose() {
        auto cubit = loaded<OutboundCubit>();
        crm_.fault(QStringLiteral("/api/reporting/outbound"), 200, R"({"current_page":1,"data":[]})", false, 100);
        // Leaves a search waiting on the clock while the fetch below waits on the server, so
        // close() has both to silence.
        cubit->searchOutboundCalls(QStringLiteral("pending"));
        QCoro::Task<void> underWay = cubit->fetchOutboundCalls();
        // Attached after the fetch has begun, so the change to loading is not counted.
        QSignalSpy changes(cubit.get(), &CubitBase::stateChanged);
        const OutboundState before = cubit->state();
        cubit->close();
        await(std::move(underWay));
        clock_->advance(1s); // the pending search's delay
        QCOMPARE(changes.size(), 0);
        QCOMPARE(cubit->state(), before);
    }
};

QTEST_GUILESS_MAIN(CallListStateHoldersTest)
#include "test_call_list_state_holders.moc"
