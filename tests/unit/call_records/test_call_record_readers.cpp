/*
 * Feeds JSON answers to the readers of answered, outbound and missed calls and compares what comes
 * out: rows, page numbers, derived values or the text of the error. Whole answers go through
 * json::parse into a Response, single rows straight into a call type, and the time texts go to
 * call_time without any JSON. A function ending in _data fills a table, and Qt Test then runs its
 * namesake once per row, fetching the columns by name. The stored preferences are the one state
 * the tests share; they are opened before the first test, and the test that changes the server
 * mode removes its entry again.
 */
#include "Features/crm_features/answerd_features/data/answered_response.h"
#include "Features/crm_features/missed_display/data/missed_response.h"
#include "Features/crm_features/outbound_features/data/outbound_response.h"
#include "Features/crm_features/shared/data/call_time.h"
#include "unit/server/test_support.h"

#include <QtTest>

namespace {

// The declared return type matters here: a data row checks each value against the type of its
// column, so a bare std::nullopt or a plain literal would not fit a column of
// std::optional<QString>.
std::optional<QString> none() { return std::nullopt; }
std::optional<QString> some(const char *text) { return QString::fromUtf8(text); }

// The error text of a page that cannot be read, or the empty text when it reads.
template <typename Response>
QString readFailure(const QByteArray &answer) {
    // Parsing sits inside the try as well as reading, so a JsonError from either step comes back
    // as text. Another kind of exception is not caught and fails the test.
    try {
        Response::fromJson(json::parse(answer.toStdString()));
        return {};
    } catch (const json::JsonError &error) {
        return QString::fromUtf8(error.what());
    }
}

// Reads a single row without a page around it, so a row test depends on the row reader alone.
AnsweredCall answeredRow(const char *fields) { return AnsweredCall::fromJson(json::parse(fields)); }

} // namespace

// The call-record readers on real-shaped answers: the three nestings, strict types (and what a type error
// names), the fallback keys, and the time texts.
class CallRecordReadersTest : public QObject {
    Q_OBJECT

    QTemporaryDir preferences_;

private Q_SLOTS:
    // The recording links follow the stored server mode.
    void initTestCase() { server_test::openFreshPreferences(preferences_); }

    // One row is read under both settings: with no mode stored the https link stays as sent, and
    // with "local" it comes out as http. The outbound reader is held to the same change as the
    // answered one.
    void recordingLinksFollowTheServerMode() {
        const char *row = R"({"listen_url":"https://acme.example/recordings/1.wav","listen_status":"available"})";
        QCOMPARE(answeredRow(row).listenUrl, some("https://acme.example/recordings/1.wav"));
        // The write has to be finished before the next row is read, hence the await; otherwise
        // that row could still see the old mode.
        server_test::await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        QCOMPARE(answeredRow(row).recordingInfo(),
                 std::optional<RecordingInfo>(RecordingInfo{"http://acme.example/recordings/1.wav", "available"}));
        QCOMPARE(OutboundCall::fromJson(json::parse(row)).listenUrl, some("http://acme.example/recordings/1.wav"));
        // Later tests use the same preferences, so the entry is taken out again rather than left
        // at "local".
        server_test::await(SharedPref::preferences().removePreference(QStringLiteral("serverMode")));
    }

    // Each row gives one answer and the row count, current page and last page expected from it. A
    // missing page number counts as 1, and a missing list as no rows.
    void everyNestingGivesTheRowsAndPages_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("lastPage");
        // The list has three entries, but the bare 7 is not an object and is dropped without an
        // error, which leaves 2 rows.
        QTest::newRow("status and page object") << QByteArray(R"({"status":true,"data":{"current_page":2,
            "last_page":5,"per_page":25,"total":120,"data":[{"call_time":"2024-05-01 13:05:00"},7,
            {"call_time":"2024-05-01 13:06:00"}]}})")
                                                << 2 << 2 << 5;
        // Here the page object lies one level deeper, beside the filters. The reader has to step
        // through data twice to find current_page 3, and a null filter is accepted.
        QTest::newRow("one more data object around it") << QByteArray(R"({"status":true,"message":"ok",
            "data":{"filters":{"daterange":"2024-5-1 00:00:00 - 2024-5-31 23:59:59","did_ext":null},
            "data":{"current_page":3,"last_page":3,"data":[{"linkedid":"1.1"}]}}})")
                                                        << 1 << 3 << 3;
        // With no outer object, current_page stands at the top and data is the list itself. Empty
        // objects still count as rows, so two of them give 2.
        QTest::newRow("bare page object") << QByteArray(R"({"current_page":1,"data":[{},{}]})") << 2 << 1 << 1;
        QTest::newRow("no paging keys") << QByteArray(R"({"data":{"data":[]}})") << 0 << 1 << 1;
        // 2.9 is cut to 2, not rounded to 3. The last page stays at its default of 1 although the
        // current page is higher, so neither number is adjusted to the other.
        QTest::newRow("fractional page truncated")
            << QByteArray(R"({"data":{"current_page":2.9,"data":[]}})") << 0 << 2 << 1;
        // An object where the list should be gives no rows but does not fail the page, unlike the
        // wrongly typed values in the failure table further down.
        QTest::newRow("rows not a list") << QByteArray(R"({"data":{"current_page":1,"data":{"a":1}}})") << 0 << 1 << 1;
    }
    void everyNestingGivesTheRowsAndPages() {
        QFETCH(QByteArray, answer);
        QFETCH(int, rows);
        QFETCH(int, currentPage);
        QFETCH(int, lastPage);
        const Json json = json::parse(answer.toStdString());
        const AnsweredResponse answered = AnsweredResponse::fromJson(json);
        const OutboundResponse outbound = OutboundResponse::fromJson(json);
        const MissedResponse missed = MissedResponse::fromJson(json);
        // The same answer must give the same result in all three lists. A braced list in a
        // range-for has one element type, so the count and page members of the three responses
        // need matching types for this to compile.
        for (const auto &[count, current, last] :
             {std::tuple(answered.calls.size(), answered.currentPage, answered.lastPage),
              std::tuple(outbound.calls.size(), outbound.currentPage, outbound.lastPage),
              std::tuple(missed.calls.size(), missed.currentPage, missed.lastPage)}) {
            QCOMPARE(int(count), rows);
            QCOMPARE(current, currentPage);
            QCOMPARE(last, lastPage);
        }
    }

    // One bad value anywhere fails the whole page, and the error text gives the key without the
    // value. The table covers keys of the answer, the page, the filters and the rows.
    void aValueOfTheWrongTypeFailsThePageAndNamesOnlyItsKey_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure"); // empty: reads
        QTest::newRow("talk time as a number")
            << QByteArray(R"({"data":{"data":[{"talk_time":35}]}})") << R"("talk_time" is not a text)";
        // The counterpart of the row above: the same 35 in quotes reads, so the type decides and
        // not the content.
        QTest::newRow("talk time as a text") << QByteArray(R"({"data":{"data":[{"talk_time":"35"}]}})") << "";
        QTest::newRow("current page as a text")
            << QByteArray(R"({"data":{"current_page":"2","data":[]}})") << R"("current_page" is not a number)";
        QTest::newRow("transfers as a text")
            << QByteArray(R"({"data":{"data":[{"transfers_count":"3"}]}})") << R"("transfers_count" is not a number)";
        QTest::newRow("status as a text")
            << QByteArray(R"({"status":"ok","data":{"data":[]}})") << R"("status" is not a boolean)";
        QTest::newRow("total as a text") << QByteArray(R"({"data":{"total":"9","data":[]}})")
                                         << R"("total" is not a number)";
        QTest::newRow("a filter as a number")
            << QByteArray(R"({"data":{"filters":{"user_ext":1001},"data":{"data":[]}}})")
            << R"("user_ext" is not a text)";
        // 1e30 is a number but far beyond 64 bits, where a plain conversion to an integer would be
        // undefined in C++. The text therefore says "in range" and not just "not a number".
        QTest::newRow("current page 1e30") << QByteArray(R"({"data":{"current_page":1e30,"data":[]}})")
                                           << R"("current_page" is not a number in range)";
        QTest::newRow("last page -1e30") << QByteArray(R"({"data":{"last_page":-1e30,"data":[]}})")
                                         << R"("last_page" is not a number in range)";
        // 2^63 is exact as a double and is the first value past the signed 64-bit range. A check
        // that compares with "greater than" against the limit turned into a double would let it
        // through.
        QTest::newRow("current page 2^63 as a fraction")
            << QByteArray(R"({"data":{"current_page":9223372036854775808.0,"data":[]}})")
            << R"("current_page" is not a number in range)";
        // This fits an unsigned 64-bit integer but not a signed one, so a check for whole numbers
        // alone would not stop it.
        QTest::newRow("current page 2^64 - 1")
            << QByteArray(R"({"data":{"current_page":18446744073709551615,"data":[]}})")
            << R"("current_page" is not a number in range)";
        // The largest signed 64-bit value still reads, which pins the upper limit between this row
        // and the 2^63 row above.
        QTest::newRow("current page 2^63 - 1 reads")
            << QByteArray(R"({"data":{"current_page":9223372036854775807,"data":[]}})") << "";
        QTest::newRow("transfers 1e30") << QByteArray(R"({"data":{"data":[{"transfers_count":1e30}]}})")
                                        << R"("transfers_count" is not a number in range)";
        // The lower limit is about -9.22e18, so -9.3e18 lies just beneath it.
        QTest::newRow("transfers -9.3e18") << QByteArray(R"({"data":{"data":[{"transfers_count":-9.3e18}]}})")
                                           << R"("transfers_count" is not a number in range)";
        // The expected text holds no digit of the number, so a caller's number does not travel
        // with the error to wherever it is shown or logged.
        QTest::newRow("caller number as a number, value not named")
            << QByteArray(R"({"data":{"data":[{"caller_number":971501234567}]}})")
            << R"("caller_number" is not a text)";
    }
    void aValueOfTheWrongTypeFailsThePageAndNamesOnlyItsKey() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        QCOMPARE(readFailure<AnsweredResponse>(answer), failure);
    }

    // The lists differ in what they check. An object as message fails the missed list, while the
    // answered list reads the same answer without complaint.
    void theListsCheckTheirOwnDroppedValues() {
        QCOMPARE(readFailure<MissedResponse>(R"({"message":{"a":1},"data":{"data":[]}})"),
                 QStringLiteral(R"("message" is not a text)"));
        QCOMPARE(readFailure<AnsweredResponse>(R"({"message":{"a":1},"data":{"data":[]}})"), QString());
        // Inside a missed row an object in place of the ring_details list is an error, although an
        // object in place of the page's own rows just gives none.
        QCOMPARE(readFailure<MissedResponse>(R"({"data":{"data":[{"ring_details":{"agent":"x"}}]}})"),
                 QStringLiteral(R"("ring_details" is not a list)"));
        // The filters stand beside a bare page object here, so they are checked in this nesting
        // too and not only under an outer data.
        QCOMPARE(readFailure<OutboundResponse>(R"({"filters":{"search":5},"data":[]})"),
                 QStringLiteral(R"("search" is not a text)"));
    }

    // The first key with a value that is not null wins. The null caller_number is passed over, the
    // empty dialed_number is taken, and src with "100" is never reached.
    void answeredRowsReadTheirFallbackKeysAndDerivedValues() {
        const AnsweredCall call = answeredRow(R"({"time":"2024-05-01 01:05:00 PM","callid":"9.1","talk_time":"35",
            "caller_number":null,"dialed_number":"","src":"100","agent_name":"Omar","survey":5,"transfers_count":3.7,
            "listen_url":" "})");
        QCOMPARE(call.callTime, some("2024-05-01 01:05:00 PM"));
        QCOMPARE(call.callTimeIso, some("2024-05-01T13:05:00.000"));
        QCOMPARE(call.linkedid, some("9.1"));
        QCOMPARE(call.callerNumber, some("")); // an empty text stands
        QCOMPARE(call.agentName, some("Omar"));
        // The survey is sent as the number 5 and becomes a text, so this key is not held to the
        // strict text rule that talk_time follows.
        QCOMPARE(call.survey, some("5"));
        QCOMPARE(call.transfersCount, 3);
        QCOMPARE(call.talkTimeSeconds(), std::optional<int>(35));
        QCOMPARE(call.data2(), some("35"));
        QVERIFY(!call.isFailed());
        // A link of one blank still counts as a recording, and only the empty link in the next
        // check gives none. The status was not sent, so it stays without a value.
        QCOMPARE(call.recordingInfo(), std::optional<RecordingInfo>(RecordingInfo{" ", std::nullopt}));
        QCOMPARE(answeredRow(R"({"listen_url":""})").recordingInfo(), std::optional<RecordingInfo>());
        // An answered call is failed when its talk time comes to zero; the 35 seconds above kept
        // the first call from being one.
        QVERIFY(answeredRow(R"({"talk_time":"00:00:00"})").isFailed());
        // An empty time is kept as it came in callTime but has no ISO form, so the two members can
        // disagree on whether a time exists.
        QCOMPARE(answeredRow(R"({"call_time":""})").callTimeIso, none());
        QCOMPARE(answeredRow(R"({"call_time":""})").callTime, some(""));
    }

    // The total is ring plus talk in seconds, written back as h:m:s: 10 + 65 = 75 gives 00:01:15.
    // A part that is absent or unreadable adds nothing, and a sum of zero gives no total at all.
    void totalDuration_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<std::optional<QString>>("total");
        QTest::newRow("ring and talk") << QByteArray(R"({"ring_time":"00:00:10","talk_time":"00:01:05"})")
                                       << some("00:01:15");
        QTest::newRow("both absent") << QByteArray("{}") << none();
        QTest::newRow("ring 0, talk absent") << QByteArray(R"({"ring_time":"0"})") << none();
        QTest::newRow("unreadable talk") << QByteArray(R"({"ring_time":"12","talk_time":"x"})") << some("00:00:12");
        // 360000 / 3600 = 100, so hours neither wrap at a day nor stop at two digits.
        QTest::newRow("a hundred hours") << QByteArray(R"({"talk_time":"360000"})") << some("100:00:00");
    }
    void totalDuration() {
        QFETCH(QByteArray, row);
        QFETCH(std::optional<QString>, total);
        QCOMPARE(answeredRow(row.constData()).totalDurationStr(), total);
    }

    // A null caller_number falls back to "numder", but an empty one stands. A done_by of blanks
    // alone does not make the call done.
    void missedRowsReadTheMisspeltKeyAndRingDetails() {
        const MissedCall fallback = MissedCall::fromJson(json::parse(R"({"caller_number":null,"numder":"100"})"));
        QCOMPARE(fallback.callerNumber, some("100"));
        const MissedCall empty = MissedCall::fromJson(json::parse(R"({"caller_number":"","numder":"100"})"));
        QCOMPARE(empty.callerNumber, some(""));
        QVERIFY(!MissedCall::fromJson(json::parse(R"({"done_by":"  "})")).isDone());
        // The bare 3 in ring_details is dropped, leaving two attempts. The first has its duration
        // under data1, where 1:05 gives 65 seconds, and the second under ring_duration.
        const MissedCall call = MissedCall::fromJson(json::parse(
            R"({"queuename":"support","queue_name":null,"ring_details":[{"agent":"Sara","data1":"1:05"},3,
                {"ring_duration":"00:00:20","event":"RINGNOANSWER"}],"done_by":null})"));
        QCOMPARE(call.queueName(), some("support"));
        QCOMPARE(call.ringDetails->size(), 2);
        QCOMPARE(call.ringDetails->at(0).durationSeconds(), std::optional<int>(65));
        QCOMPARE(call.ringDetails->at(1).duration, some("00:00:20"));
        // The copy is marked done by the given name and has to carry the ring attempts over
        // unchanged; call itself is const and stays not done.
        const MissedCall done = call.copyWith(QStringLiteral("Amira Haddad"));
        QVERIFY(done.isDone());
        QCOMPARE(done.ringDetails, call.ringDetails);
        QCOMPARE(done.toJson()["ring_details"].size(), 2u);
        // Ring details that were never sent are written as null and not as an empty list, so the
        // difference survives in the JSON.
        QVERIFY(MissedCall::fromJson(json::parse("{}")).toJson()["ring_details"].is_null());
    }

    // Both agent_name and agent are given so that the order shows: agent_name wins. The extension
    // comes from did, the dialed number from dst.
    void outboundRowsReadTheirOwnKeyOrder() {
        const OutboundCall call = OutboundCall::fromJson(json::parse(
            R"({"agent_name":"Sara","agent":"Omar","dst":"200","did":"1003","queue":"sales","disposition":"failed"})"));
        QCOMPARE(call.agentName, some("Sara"));
        QCOMPARE(call.dialedNumber, some("200"));
        QCOMPARE(call.agentExt, some("1003"));
        QCOMPARE(call.queueName, some("sales"));
        QVERIFY(call.isFailed());
        // The disposition decides here, not the talk time as with answered calls. The text with a
        // blank at its end is no failure, and neither is a missing one.
        QVERIFY(!OutboundCall::fromJson(json::parse(R"({"disposition":"FAILED "})")).isFailed());
        QVERIFY(!OutboundCall::fromJson(json::parse("{}")).isFailed());
        // The queue was read from "queue" but is written under "queue_description", so the JSON
        // going out does not repeat the keys that came in.
        QCOMPARE(call.toJson()["queue_description"], Json("sales"));
    }

    // One, two or three parts are read from the right as seconds, minutes and hours. Anything else
    // gives no value instead of 0, so callers can tell unreadable from zero.
    void hmsToSeconds_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<int>>("seconds");
        QTest::newRow("h:m:s") << some("00:01:05") << std::optional<int>(65);
        QTest::newRow("m:s") << some("1:05") << std::optional<int>(65);
        QTest::newRow("seconds") << some("65") << std::optional<int>(65);
        // The sign belongs to its own part and not to the whole text: -1 minute is -60, plus 5
        // gives -55, not -65.
        QTest::newRow("signed part") << some("-1:05") << std::optional<int>(-55);
        QTest::newRow("empty") << some("") << std::optional<int>();
        QTest::newRow("none") << none() << std::optional<int>();
        QTest::newRow("1:xx") << some("1:xx") << std::optional<int>();
        QTest::newRow("four parts") << some("1:2:3:4") << std::optional<int>();
        QTest::newRow("word") << some("abc") << std::optional<int>();
    }
    void hmsToSeconds() {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<int>, seconds);
        QCOMPARE(call_time::hmsToSeconds(text), seconds);
    }

    // Texts without a zone come out without one, while a text with Z or an offset comes out in
    // UTC. Text that is no time passes through unchanged, and only empty or absent text gives
    // none.
    void toIso_data() {
        QTest::addColumn<std::optional<QString>>("callTime");
        QTest::addColumn<std::optional<QString>>("iso");
        QTest::newRow("12-hour") << some("2024-05-01 01:05:00 PM") << some("2024-05-01T13:05:00.000");
        QTest::newRow("12 AM") << some("2024-05-01 12:05:00 am") << some("2024-05-01T00:05:00.000");
        QTest::newRow("24-hour") << some("2024-05-01 13:05:00") << some("2024-05-01T13:05:00.000");
        QTest::newRow("short month and day") << some("2024-5-1 09:15:00") << some("2024-05-01T09:15:00.000");
        // The fraction is cut off and not carried over, so the result ends in .000 and not .123.
        QTest::newRow("text after the seconds")
            << some("2024-05-01 13:05:00.123456") << some("2024-05-01T13:05:00.000");
        // Month 13 of 2024 is taken as one month past December and becomes January 2025 instead of
        // being refused.
        QTest::newRow("month 13 rolls over") << some("2024-13-01 00:00:00") << some("2025-01-01T00:00:00.000");
        QTest::newRow("UTC") << some("2024-05-01T10:00:00Z") << some("2024-05-01T10:00:00.000Z");
        // 12:00 at two hours ahead of UTC is 10:00 UTC; the offset is worked in and replaced by Z.
        QTest::newRow("offset") << some("2024-05-01T12:00:00+02:00") << some("2024-05-01T10:00:00.000Z");
        QTest::newRow("date alone") << some("2024-05-01") << some("2024-05-01T00:00:00.000");
        QTest::newRow("a word") << some("yesterday") << some("yesterday");
        QTest::newRow("empty") << some("") << none();
        QTest::newRow("none") << none() << none();
    }
    void toIso() {
        QFETCH(std::optional<QString>, callTime);
        QFETCH(std::optional<QString>, iso);
        QCOMPARE(call_time::toIso(callTime), iso);
    }
};

// The main function made here runs a core application without a display. The .moc include after it
// is needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CallRecordReadersTest)
#include "test_call_record_readers.moc"
