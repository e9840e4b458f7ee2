/*
 * Checks that large JSON answers can be read on a worker thread with the same result as ordinary
 * reading. The first table feeds the same text to both parsers and demands equal trees or equal
 * refusals. The second sends an answer body through runOffThread into readAnswer and compares the
 * per-day sums it yields. The last two tests cover the hand-over itself: which thread the work and
 * the continuation run on, and that an exception thrown by the work reaches whoever awaits it.
 */
#include "Features/reporting_features/performance_features/data/performance_reading.h"
#include "core/utils/large_json.h"
#include "core/utils/off_thread.h"
#include "support/await_task.h"

#include <QThread>
#include <QtTest>

#include <stdexcept>

class LargeAnswerReadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fast parser gives the readers exactly the tree (and the refusals) of the ordinary one, so the strict
    // reading rules hold unchanged.
    void theFastParserGivesTheOrdinaryTree_data() {
        QTest::addColumn<QByteArray>("text");
        const struct {
            const char *name;
            const char *text;
        } rows[] = {
            {"nested values", "{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}"},
            {"7 and 7.0 stay apart", "[7, 7.0, 7.5, 1e2, 1E2, -0, -0.0, 0.1]"},
            {"64-bit edges", "[9223372036854775807, 18446744073709551615, -9223372036854775808]"},
            {"integers beyond 64 bits", "[18446744073709551616, -9223372036854775809, 1234567890123456789012345]"},
            {"a double out of range", "[1e400]"},
            {"tiny doubles", "[1.5e-320, -1e-400]"},
            {"a repeated key", "{\"a\":1,\"a\":2,\"b\":3}"},
            {"escapes and a lone surrogate", "[\"\\u0000\", \"\\ud83d\\ude00\", \"\\ud800\"]"},
            {"a raw control character", "[\"a\x01b\"]"},
            {"invalid UTF-8", "[\"\xff\"]"},
            {"a byte order mark", "\xEF\xBB\xBF[1]"},
            {"text after the value", "[1] x"},
            {"nothing", ""},
            {"only spaces", "  "},
            {"a cut literal", "tru"},
            {"a leading zero", "[01]"},
            {"a bare point", "[1.]"},
            {"a lone string", "\"text\""}};
        for (const auto &row : rows)
            QTest::addRow("%s", row.name) << QByteArray(row.text);
        // Twenty distinct keys repeated: past the scanned size, a repeated key still keeps its first place.
        QByteArray repeated = "{";
        // Sixty members share the keys k0 to k19, so each occurs three times; k0, for example,
        // gets 0, 20 and 40.
        for (int i = 0; i < 60; ++i)
            repeated += "\"k" + QByteArray::number(i % 20) + "\":" + QByteArray::number(i) + ",";
        // Every member ends in a comma, and the last comma is overwritten to close the object.
        repeated.back() = '}';
        QTest::addRow("repeated keys in a large object") << repeated;
    }
    void theFastParserGivesTheOrdinaryTree() {
        QFETCH(QByteArray, text);
        const std::optional<Json> fast = json::tryParseLarge(text);
        const std::optional<Json> ordinary = json::tryParse(text.toStdString());
        // Both must accept or both must refuse. For refused texts this is the whole check, since
        // there is no tree to compare.
        QCOMPARE(fast.has_value(), ordinary.has_value());
        if (fast) {
            // The printed form also shows how numbers are written and in what order members stand,
            // for example 7 against 7.0, which a comparison by value could overlook.
            QCOMPARE(fast->dump(), ordinary->dump());
            QVERIFY(*fast == *ordinary);
        }
    }

    // The outbound answer's date rows are summed per day as the answer is read, on the worker, so the page
    // gets its daily bars without walking every row on the UI thread.
    void outboundDaysAreSummedAsTheAnswerIsRead_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("days"); // date total answered failed, day by day
        // Counts may be numbers or text. For 2 March the totals are 3 + 4 = 7, answered 2 + 1 = 3
        // and failed 1, the missing member adding 0. The later date comes first in the input, so
        // the order has to come from sorting.
        QTest::newRow("two agents on one day merge, in date order")
            << QByteArray(R"({"by_date":[{"call_date":"2025-03-02","total_calls":3,"answered_calls":"2",)"
                          R"("failed_calls":"1"},{"call_date":"2025-03-01","total_calls":5,"answered_calls":"5"},)"
                          R"({"call_date":"2025-03-02","total_calls":4,"answered_calls":"1"}]})")
            << "2025-03-01 5 5 0|2025-03-02 7 3 1";
        // Calls without a date are not lost; they are gathered under a dash.
        QTest::newRow("a row without a date") << QByteArray(R"({"by_date":[{"total_calls":2}]})") << "— 2 0 0";
        // The text "5.0" is not cut to 5 but counts 0, and the valid total in the same row still
        // counts.
        QTest::newRow("counts that are not whole numbers count 0")
            << QByteArray(R"({"by_date":[{"call_date":"d","total_calls":2,"answered_calls":"5.0",)"
                          R"("failed_calls":"x"}]})")
            << "d 2 0 0";
        QTest::newRow("the older shape has none")
            << QByteArray(R"({"performance_data":[{"agent_name":"A","total_calls":1}]})") << "";
    }
    void outboundDaysAreSummedAsTheAnswerIsRead() {
        QFETCH(QByteArray, data);
        QFETCH(QString, days);
        const QByteArray body = R"({"status":true,"data":)" + data + "}";
        // The body is captured by value, so the worker reads a copy that belongs to the job and
        // not a local of this function.
        auto read = [body] { return performance::readAnswer<performance::OutPerformanceResponse>(body); };
        const performance::Reading<performance::OutPerformanceResponse> reading =
            task_test::await(runOffThread(std::move(read)));
        // The data must be present even in the row that expects no days; otherwise a failed read
        // would look like an empty result.
        QVERIFY(reading.value && reading.value->data);
        QStringList shown;
        for (const performance::OutPerformanceDay &day : reading.value->data->days)
            shown << QStringLiteral("%1 %2 %3 %4").arg(day.date).arg(day.total).arg(day.answered).arg(day.failed);
        QCOMPARE(shown.join(QLatin1Char('|')), days);
    }

    void workRunsOnAWorkerAndResumesOnTheCallersThread() {
        QThread *const caller = QThread::currentThread();
        auto where = [] { return QThread::currentThread(); };
        // The pointer serves only to be compared; the worker's thread object is not used from
        // here.
        QThread *const worker = task_test::await(runOffThread(std::move(where)));
        QVERIFY(worker != caller);
        QCOMPARE(QThread::currentThread(), caller);
    }

    void aThrownErrorComesBackAtTheAwait() {
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void, while the task below carries an int.
        auto fail = []() -> int { throw std::runtime_error("unreadable"); };
        // A coroutine lambda keeps its captures in the lambda object and not in the coroutine
        // frame. It is therefore stored in a named variable that outlives the await; calling a
        // temporary could leave fail dangling after a suspension.
        auto awaiting = [fail]() -> QCoro::Task<QString> {
            try {
                QCoro::Task<int> work = runOffThread(fail);
                co_await std::move(work);
            } catch (const std::runtime_error &error) {
                co_return QString::fromUtf8(error.what());
            }
            // Reached only if nothing was thrown; the empty text then fails the comparison below.
            co_return QString();
        };
        QCOMPARE(task_test::await(awaiting()), QStringLiteral("unreadable"));
    }
};

QTEST_GUILESS_MAIN(LargeAnswerReadingTest)
#include "test_large_answer_reading.moc"
