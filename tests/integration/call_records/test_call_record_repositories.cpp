/*
 * Runs the repositories for answered, missed and outbound calls over a real ApiService against
 * CrmTestServer in the same process, and checks both what they return and what the server saw.
 * QtTest calls init() before every test and data row; it drops leftover faults, signs in and opens
 * api_ anew, in that order. Tests then await an operation and compare the decoded page, the text
 * from outcome(), or the target that lastTarget() takes from the server's request log. A fault
 * replaces the server's answer to the next matching request, so it has to be armed before the
 * operation starts.
 */
#include "Features/crm_features/answerd_features/data/display_answered_repo.h"
#include "Features/crm_features/missed_display/data/display_missed_repo.h"
#include "Features/crm_features/outbound_features/data/display_outbound_repo.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_service.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/stdout_capture.h"

#include <QUrlQuery>
#include <QtTest>

using server_test::await;

namespace {

// The data columns are std::optional<QString>, and QTest checks that a streamed value has its
// column's type; a bare literal would arrive as a QString and not fit.
std::optional<QString> some(const char *text) { return QString::fromUtf8(text); }

// "ok" and the page's size, or what the operation threw, in its text form.
template <typename T>
QString outcome(QCoro::Task<ApiResult<T>> task) {
    // The await has to sit inside the try, because a failed operation surfaces there as an
    // exception rather than where the task was created.
    try {
        const ApiResult<T> result = await(std::move(task));
        // A result that carries an error without throwing gets its own text, so it cannot pass for
        // a row that expects "throws: ...".
        return result.value() ? QStringLiteral("ok") : QStringLiteral("failure result");
    } catch (const std::exception &) {
        return QStringLiteral("throws: ") + crm::errorTextOf(std::current_exception());
    }
}

} // namespace

// The three call-record repositories against the local reporting server: each nesting, the exact query
// forms, date filtering, failures as one fixed error, mark-done under the write rule, and the recordings
// behind the rows' links.
class CallRecordRepositoriesTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    std::shared_ptr<ApiService> api_;

    // Needs at least one recorded request under prefix, since last() must not be called on an
    // empty list; call it after an awaited operation.
    QString lastTarget(const QString &prefix) const { return crm_.targets(prefix).last(); }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    void init() {
        crm_.server.clearFaults();
        crm_.signIn();
        api_ = openCrmApi();
        // The tests dereference api_ without asking, so a null service has to stop the test here.
        QVERIFY(api_);
    }

    void eachListReadsItsOwnNesting() {
        const ApiResult<AnsweredResponse> answered =
            await(DisplayAnsweredRepoImp(*api_).getAnswerd(2, std::nullopt, std::nullopt, std::nullopt));
        const ApiResult<MissedResponse> missed =
            await(DisplayMissedRepoImp(*api_).getMissed(1, std::nullopt, std::nullopt, std::nullopt));
        // Page 88 is the last one: 61 * 36 = 2196 calls, 87 full pages hold 2175 of them, and 21
        // rows remain.
        const ApiResult<OutboundResponse> outbound =
            await(DisplayOutboundRepoImp(*api_).getOutbound(88, std::nullopt, std::nullopt, std::nullopt));
        // 61 days of 36 calls, 25 a page, newest first.
        QCOMPARE(answered.value()->calls.size(), 25);
        QCOMPARE(answered.value()->currentPage, 2);
        QCOMPARE(answered.value()->lastPage, 88);
        QCOMPARE(answered.value()->status, std::optional<bool>(true));
        // Page 2 starts at the 26th call, and the newest day has 36, so its first row still falls
        // on 30 November.
        QCOMPARE(answered.value()->calls.first().callTime.value().left(10), QStringLiteral("2026-11-30"));
        QCOMPARE(missed.value()->calls.size(), 25);
        QVERIFY(missed.value()->calls.first().ringDetails.has_value());
        QCOMPARE(outbound.value()->calls.size(), 2196 - 87 * 25);
        QCOMPARE(outbound.value()->currentPage, 88);
        // An empty optional is not the same as false: the outbound page leaves status unset, while
        // the answered page above reads true.
        QCOMPARE(outbound.value()->status, std::optional<bool>());
        // The last row of the last page is the oldest call, 61 days back counting 30 November
        // itself, which is 1 October.
        QCOMPARE(outbound.value()->calls.last().callTime.value().left(10), QStringLiteral("2026-10-01"));
    }

    void queriesTakeTheirExactForms_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<std::optional<QString>>("start");
        QTest::addColumn<std::optional<QString>>("end");
        QTest::addColumn<std::optional<QString>>("search");
        // The text after the question mark, compared as it was sent, so the order of the keys and
        // the way they are encoded both count.
        QTest::addColumn<QString>("query");
        const std::optional<QString> none;
        QTest::newRow("page 3 alone") << 3 << none << none << none << "page=3";
        // The search is trimmed at its ends, and the space left inside it is sent as a plus sign.
        QTest::newRow("a space") << 1 << none << none << some(" a b ") << "search=a+b&page=1";
        QTest::newRow("a percent sign") << 1 << none << none << some("50%") << "search=50%25&page=1";
        // Blanks trim to nothing, and then the search key is left out instead of being sent empty.
        QTest::newRow("three blanks") << 1 << none << none << some("   ") << "page=1";
        // A daterange needs both ends; one alone is dropped, and so is a pair holding the text
        // "null" in the next row.
        QTest::newRow("a start alone") << 1 << some("2026-11-1 00:00:00") << none << none << "page=1";
        QTest::newRow("null - null") << 1 << some("null") << some("null") << none << "page=1";
        // The two keys encode differently: a space in daterange becomes %20, but in search it
        // would become a plus sign.
        QTest::newRow("range and search")
            << 2 << some("2026-11-1 00:00:00") << some("2026-11-30 23:59:59") << some("Omar")
            << "daterange=2026-11-1%2000%3A00%3A00%20-%202026-11-30%2023%3A59%3A59&search=Omar&page=2";
    }
    void queriesTakeTheirExactForms() {
        QFETCH(int, page);
        QFETCH(std::optional<QString>, start);
        QFETCH(std::optional<QString>, end);
        QFETCH(std::optional<QString>, search);
        QFETCH(QString, query);
        await(DisplayMissedRepoImp(*api_).getMissed(page, start, end, search));
        const QString target = lastTarget(QStringLiteral("/api/reporting/missed"));
        QCOMPARE(target, QStringLiteral("/api/reporting/missed?") + query);
        // QUrlQuery does not turn a plus sign into a space, so this comparison also relies on
        // daterange sending its spaces as %20.
        if (start && end && *start != QLatin1String("null")) // the server reads the very texts given
            QCOMPARE(QUrlQuery(target.section(QLatin1Char('?'), 1))
                         .queryItemValue(QStringLiteral("daterange"), QUrl::FullyDecoded),
                     *start + QStringLiteral(" - ") + *end);
    }

    void aDateRangeAndASearchNarrowTheRows() {
        const ApiResult<AnsweredResponse> day = await(DisplayAnsweredRepoImp(*api_).getAnswerd(
            1, some("2026-11-5 00:00:00"), some("2026-11-5 23:59:59"), std::nullopt));
        // One day's 36 calls fill a page of 25 and leave 11 for a second, so an ignored date
        // filter would show as 88 pages.
        QCOMPARE(day.value()->lastPage, 2); // 36 calls
        // The range is given with an unpadded day, "2026-11-5", while the rows carry the padded
        // "2026-11-05".
        for (const AnsweredCall &call : day.value()->calls)
            QVERIFY(call.callTime->startsWith(QLatin1String("2026-11-05")));
        const ApiResult<OutboundResponse> agent =
            await(DisplayOutboundRepoImp(*api_).getOutbound(1, std::nullopt, std::nullopt, some("Sara Nasser")));
        // Without this check an empty answer would pass, as the loop below would have nothing to
        // compare.
        QVERIFY(!agent.value()->calls.isEmpty());
        for (const OutboundCall &call : agent.value()->calls)
            QCOMPARE(call.agentName, some("Sara Nasser"));
    }

    void everyFailureEndsInTheOneFixedError_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("console"); // what the console line holds; empty: no line
        // A 204 still throws the fixed error but prints nothing, hence the empty console text.
        QTest::newRow("204") << 204 << QByteArray() << "";
        QTest::newRow("500") << 500 << QByteArray("<html>down</html>") << "Error fetching answered calls: ";
        // The status is fine here, but the top level is a list where an object is needed, so
        // reading the answer fails.
        QTest::newRow("a JSON list") << 200 << QByteArray("[1,2]") << "Error fetching answered calls: ";
        QTest::newRow("a number for a text")
            << 200 << QByteArray(R"({"data":{"data":[{"caller_number":971501234567}]}})")
            << R"(Error fetching answered calls: "caller_number" is not a text)";
    }
    void everyFailureEndsInTheOneFixedError() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, console);
        // A body starting with an angle bracket is served as text/html, any other as
        // application/json.
        crm_.fault(QStringLiteral("/api/reporting/inbound"), status, body, body.startsWith('<'));
        StdoutCapture capture;
        const QString result =
            outcome(DisplayAnsweredRepoImp(*api_).getAnswerd(1, std::nullopt, std::nullopt, std::nullopt));
        // The text is taken before the checks, so their own output cannot get into what is
        // examined.
        const QString log = capture.finish();
        QCOMPARE(result, QStringLiteral("throws: Exception: Unexpected error occurred"));
        // Compares presence with expectation in both directions. The contains() check after it
        // holds for any log when console is empty, so the 204 row depends on this line.
        QCOMPARE(log.contains(QLatin1String("Error fetching answered calls")), !console.isEmpty());
        QVERIFY(log.contains(console));
        // The reader's line names the key, never the value.
        for (const QString &line : log.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Error fetching")))
                QVERIFY2(!line.contains(QLatin1String("971501234567")), qPrintable(line));
    }

    void markDoneSucceedsOnAnyTwoHundredUnlessRefused_data() {
        QTest::addColumn<int>("status"); // 0: the server's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("200") << 0 << QByteArray() << "ok";
        QTest::newRow("201") << 201 << QByteArray(R"({"message":"created"})") << "ok";
        QTest::newRow("204") << 204 << QByteArray() << "ok";
        // A 200 whose body says status false counts as refused, and the server's "No" gives way to
        // the fixed text.
        QTest::newRow("200 refusing") << 200 << QByteArray(R"({"status":false,"message":"No"})")
                                      << "throws: Failed to mark missed call as done";
        QTest::newRow("500") << 500 << QByteArray("<html>down</html>") << "throws: Failed to mark missed call as done";
    }
    void markDoneSucceedsOnAnyTwoHundredUnlessRefused() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        // With status 0 no fault is armed, and the server's own handling of the number decides the
        // outcome.
        if (status)
            crm_.fault(QStringLiteral("/api/reporting/missed-done/+971500000999"), status, body, body.startsWith('<'));
        QCOMPARE(outcome(DisplayMissedRepoImp(*api_).markMissedDone(QStringLiteral("+971500000999"))), result);
        // The number's plus sign has to reach the server as it is in the path, not as %2B.
        QCOMPARE(lastTarget(QStringLiteral("/api/reporting/missed-done/")),
                 QStringLiteral("/api/reporting/missed-done/+971500000999"));
    }

    void recordingsAreRealAudioBehindTheRowsLinks() {
        const ApiResult<AnsweredResponse> page =
            await(DisplayAnsweredRepoImp(*api_).getAnswerd(1, std::nullopt, std::nullopt, std::nullopt));
        // Collects the distinct first four bytes of the recordings, so many rows shrink to one
        // entry per audio container.
        QSet<QString> kinds;
        for (const AnsweredCall &call : page.value()->calls) {
            const auto recording = call.recordingInfo();
            if (!recording)
                continue;
            // The link is fetched with the process-wide client and not through api_.
            const HttpResponse audio = await(HttpClientFactory::getClient().get(QUrl(recording->url)));
            kinds << QString::fromLatin1(audio.body.left(4));
        }
        // WAV files begin with RIFF and Ogg files with OggS. Equality asks for both and nothing
        // else: an error page would add a third entry, and rows without recordings would leave the
        // set empty.
        QCOMPARE(kinds, (QSet<QString>{"RIFF", "OggS"}));
    }
};

// Creates a QCoreApplication, which gives the awaited operations an event loop without needing a
// display.
QTEST_GUILESS_MAIN(CallRecordRepositoriesTest)
#include "test_call_record_repositories.moc"
