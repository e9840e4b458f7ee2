/*
 * Checks how attendance and traffic answers in JSON become model values, and which attendance rows
 * a stored filter lets through. Answers are written as JSON text, parsed, handed to the models'
 * readers and compared member by member; some models are also written back to JSON and read again
 * to show that nothing is lost. The checks pin down where the readers are lenient, for example by
 * skipping list entries that are not objects, and where a wrong type must raise JsonError. The
 * filter tests build the filter from its stored JSON form and run it over rows made by hand, in
 * the last test under a chosen time zone.
 */
#include "Features/reporting_features/attendance_features/data/attendance_models.h"
#include "Features/reporting_features/attendance_features/data/attendance_summary_models.h"
#include "Features/reporting_features/attendance_features/logic/attendance_service.h"
#include "Features/reporting_features/traffic_display/data/traffic_models.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"

#include "support/zone_scope.h"

#include <QtTest>

using namespace attendance;

namespace {

Json reportJson(const char *text) { return json::parse(text); }

} // namespace

class AttendanceTrafficModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationsReadHoursMinutesSeconds_data() {
        // The column holds JSON source, so the inner quotes belong to the value: "17" with quotes
        // is a JSON string, while 3600 without them is a number.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("seconds");
        // Two parts are hours and minutes, not minutes and seconds: 2 * 3600 + 5 * 60 = 7500.
        QTest::newRow("h:m") << QByteArray(R"("2:05")") << qint64(7500);
        QTest::newRow("h:m:s") << QByteArray(R"("01:02:05")") << qint64(3725);
        // Hours are not limited to a day: 125 * 3600 = 450000.
        QTest::newRow("past a day") << QByteArray(R"("125:00:00")") << qint64(450000);
        // A number is not taken as seconds; only text is read as a duration, and anything else
        // gives 0 without an error.
        QTest::newRow("bare number") << QByteArray("3600") << qint64(0);
        // An unreadable part counts 0 and the others still count: 10 * 60 + 5 = 605.
        QTest::newRow("text part counts 0") << QByteArray(R"("x:10:05")") << qint64(605);
        // A single part has no unit that could be told from it, so it gives 0, unlike the two-part
        // form.
        QTest::newRow("one part") << QByteArray(R"("17")") << qint64(0);
        QTest::newRow("blank") << QByteArray(R"("  ")") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("fourth part ignored") << QByteArray(R"("0:0:5:9")") << qint64(5);
    }
    void durationsReadHoursMinutesSeconds() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, seconds);
        const Json parsed = json::parse(value.toStdString());
        QCOMPARE(parseHms(&parsed), seconds);
    }

    void productivityIsReachableOverTrackedTime_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<double>("productivity");
        // The total reported by the server does not take part in the ratio. With no state
        // durations there is nothing to divide by, and the result must be 0.
        QTest::newRow("total only") << QByteArray(R"({"total_time":"1:00"})") << 0.0;
        // The divisor is the sum of the states: 1800 reachable seconds over 1800 + 1800 tracked
        // seconds gives 0.5.
        QTest::newRow("half") << QByteArray(R"({"logged_in_time":"0:30","reachable_time":"0:30"})") << 0.5;
        QTest::newRow("nothing") << QByteArray("{}") << 0.0;
        // If total_time were the divisor, this row would give 2/9. The expected 1.0 shows that
        // only the tracked states count.
        QTest::newRow("all reachable") << QByteArray(R"({"reachable_time":"2:00","total_time":"9:00"})") << 1.0;
    }
    void productivityIsReachableOverTrackedTime() {
        QFETCH(QByteArray, row);
        QFETCH(double, productivity);
        QCOMPARE(AgentAttendanceSummary::fromJson(json::parse(row.toStdString())).productivity(), productivity);
    }

    void summaryRowsAndChoices() {
        // One answer mixes good and bad entries: a bare 7 among the rows, null members, an agent
        // key that is not a number, an agent name that is a number, and groups given as a list
        // where an object is expected.
        const Json answer = reportJson(R"({"data":{"summary":[{"name":"Zed","email":null,"reachable_time":"1:00"},
            7, {"name":null,"email":"a@x"}], "options":{"agents":{"12":"zed","x":"skip","3":"Amy","4":5},
            "groups":["no"]}}})");
        const QList<AgentAttendanceSummary> rows = parseSummaryResponse(answer);
        // The bare 7 is skipped and the two objects remain, so a row's index in the result can
        // differ from its index in the answer.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].reachable, 3600);
        QCOMPARE(rows[1].email, QStringLiteral("a@x"));
        const QList<AttendanceAgent> agents = parseSummaryAgentOptions(answer);
        // The key "x" cannot become an id and is left out. The other three are ordered by name and
        // not by id, which gives the ids 4, 3, 12.
        QCOMPARE(agents.size(), 3);
        QCOMPARE(agents[0].name, QStringLiteral("5")); // a number becomes its text; "5" sorts first
        QCOMPARE(agents[1].id, 3);
        QCOMPARE(agents[2].id, 12);
        QVERIFY(parseSummaryGroupOptions(answer).isEmpty());
        // "data" as the list of rows: rows, no choices.
        const Json list = reportJson(R"({"data":[{"name":"A"}]})");
        QCOMPARE(parseSummaryResponse(list).size(), 1);
        QVERIFY(parseSummaryAgentOptions(list).isEmpty());
        // Skipping has its limits: a summary that is an object instead of a list, or a name that
        // is a number, makes the whole read fail.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, parseSummaryResponse(reportJson(R"({"data":{"summary":{}}})")));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, parseSummaryResponse(reportJson(R"({"data":[{"name":3}]})")));
    }

    void logPagesOfEachShape_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("currentPage");
        QTest::addColumn<qint64>("lastPage");
        // The paging members are taken from the level that holds the rows, here the innermost one.
        QTest::newRow("three levels")
            << QByteArray(R"({"data":{"data":{"data":[{"status":"LOGIN"},{"status":"PAUSE"}],"total":31,
               "current_page":2,"last_page":3,"per_page":15}}})")
            << 2 << qint64(31) << qint64(2) << qint64(3);
        // A total written as 1.0 is accepted as the whole number 1.
        QTest::newRow("two levels")
            << QByteArray(R"({"data":{"data":[{"status":"LOGIN"}],"total":1.0,"current_page":1,"last_page":1}})") << 1
            << qint64(1) << qint64(1) << qint64(1);
        // Without a total the number of rows stands in for it, and both page numbers fall back to
        // 1, so paging code never sees page 0. The empty objects count as rows.
        QTest::newRow("no total") << QByteArray(R"({"data":{"data":[{},{},{}]}})") << 3 << qint64(3) << qint64(1)
                                  << qint64(1);
        // Rows placed directly under data are not read as a log page: the result is an empty first
        // page, not an error.
        QTest::newRow("bare list") << QByteArray(R"({"data":[{"status":"LOGIN"}]})") << 0 << qint64(0) << qint64(1)
                                   << qint64(1);
        QTest::newRow("nothing") << QByteArray(R"({"message":"x"})") << 0 << qint64(0) << qint64(1) << qint64(1);
    }
    void logPagesOfEachShape() {
        QFETCH(QByteArray, answer);
        QFETCH(int, items);
        QFETCH(qint64, total);
        QFETCH(qint64, currentPage);
        QFETCH(qint64, lastPage);
        const AttendanceLogsPage page = AttendanceLogsPage::fromResponse(json::parse(answer.toStdString()));
        QCOMPARE(page.items.size(), items);
        QCOMPARE(page.total, total);
        QCOMPARE(page.currentPage, currentPage);
        QCOMPARE(page.lastPage, lastPage);
    }

    void wronglyTypedLogMembersFail_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("status number") << QByteArray(R"({"data":{"data":[{"status":1}]}})");
        QTest::newRow("duration number") << QByteArray(R"({"data":{"data":[{"duration":12}]}})");
        // Paging numbers must be JSON numbers; the text "4" is refused even though it could be
        // converted.
        QTest::newRow("total text") << QByteArray(R"({"data":{"data":[],"total":"4"}})");
        QTest::newRow("per_page text") << QByteArray(R"({"data":{"data":[],"per_page":"15"}})");
    }
    void wronglyTypedLogMembersFail() {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, AttendanceLogsPage::fromResponse(json::parse(answer.toStdString())));
    }

    void trafficAnswersReadStrictly_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readable");
        QTest::newRow("data null") << QByteArray(R"({"status":true,"data":null})") << true;
        // A failure reported by the server is still a readable answer. Reading checks only the
        // types and leaves the meaning of status to the caller.
        QTest::newRow("status false") << QByteArray(R"({"status":false,"data":{}})") << true;
        QTest::newRow("fraction cut") << QByteArray(R"({"data":{"days":{"chart_data":{"answered":[3.7,2]}}}})") << true;
        QTest::newRow("label number") << QByteArray(R"({"data":{"days":{"labels":["Mon",2]}}})") << false;
        // A null inside a list of counts is refused, although data itself may be null. Dropping it
        // would shift the later counts against their labels.
        QTest::newRow("null element") << QByteArray(R"({"data":{"days":{"chart_data":{"answered":[1,null]}}}})")
                                      << false;
        QTest::newRow("status text") << QByteArray(R"({"status":"ok"})") << false;
        QTest::newRow("series not object") << QByteArray(R"({"data":{"hours":[]}})") << false;
        QTest::newRow("count text") << QByteArray(R"({"data":{"summary":{"total_calls":"12"}}})") << false;
    }
    void trafficAnswersReadStrictly() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, readable);
        const Json body = json::parse(answer.toStdString());
        bool read = true;
        // Rows may succeed or fail, so the outcome is recorded and compared afterwards. Only
        // JsonError is caught; another kind of exception would still break the test instead of
        // passing as a refusal.
        try {
            traffic::TrafficResponse::fromJson(body);
        } catch (const json::JsonError &) {
            read = false;
        }
        QCOMPARE(read, readable);
    }

    void trafficKeepsTheServersSpellingsAndWholeNumbers() {
        // Keys such as answord, and hourse further down, are part of the format being read.
        // Correcting their spelling in the model would make the values go missing.
        const Json in = reportJson(R"({"status":true,"data":{"days":{"labels":["Mon"],"data":[{"day":"Monday",
            "answord":12.9,"missed":1,"offered":14,"rate":"85%"}],"chart_data":{"answered":[3.7,2],"missed":[0,1]}},
            "summary":{"missed_percentage":33.9,"total_calls":14}},"errors":[null,"x"]})");
        const traffic::TrafficResponse read = traffic::TrafficResponse::fromJson(in);
        // Fractions in whole-number members are cut off, not rounded: 12.9 becomes 12, and below
        // 3.7 becomes 3 and 33.9 becomes 33.
        QCOMPARE(read.data->days->data->at(0).answord, 12);
        QCOMPARE(*read.data->days->chartData->answered, (traffic::Counts{3, 2}));
        QCOMPARE(read.data->summary->missedPercentage, 33);
        // Writing the model out and reading it again must give an equal one, so toJson has to use
        // the same keys that fromJson looks for.
        QCOMPARE(traffic::TrafficResponse::fromJson(read.toJson()), read);
        const Json out = reportJson(R"({"data":{"hours":{"data":[{"hourse":"09:00","label":"9h","unans":2.5}]},
            "summary":{"success_rate":87.5}}})");
        const traffic::OutTrafficResponse outRead = traffic::OutTrafficResponse::fromJson(out);
        // The success rate keeps its fraction, unlike the percentage above, while unans in the
        // same answer is cut from 2.5 to 2.
        QCOMPARE(outRead.data->summary->successRate, 87.5);
        QCOMPARE(outRead.data->hours->data->at(0).unans, 2);
        QCOMPARE(traffic::OutTrafficResponse::fromJson(outRead.toJson()), outRead);
    }

    void trafficRangeTextCarriesMilliseconds() {
        const QDateTime start(QDate(2024, 3, 1), QTime(0, 0));
        const QDateTime end(QDate(2024, 3, 31), QTime(23, 59, 59));
        // The milliseconds are printed even when they are zero, and the end is taken as given, not
        // extended to .999.
        QCOMPARE(DisplayTrafficBloc::dateRangeText(start, end),
                 QStringLiteral("2024-03-01 00:00:00.000 - 2024-03-31 23:59:59.000"));
        // A missing bound is printed as the word null, so the text keeps its two parts around the
        // dash.
        QCOMPARE(DisplayTrafficBloc::dateRangeText(std::nullopt, std::nullopt), QStringLiteral("null - null"));
    }

    void olderAttendanceAnswerAndFilters() {
        // The rows lie three levels deep and use alternative keys: created_at supplies the event
        // time, description the status and name the agent name. The 5 after the row is no object
        // and is skipped.
        const Json nested = reportJson(R"({"success":true,"data":{"data":{"data":[{"id":"7","agent_id":3.9,
            "created_at":"2026-03-05 10:00:00","description":"PAUSE","name":"Amy"}, 5]},
            "filters":{"daterange":"2026-3-5 - x - 2026-3-6 ","user_ext":[1]}}})");
        const AttendanceResponse read = AttendanceResponse::fromJson(nested);
        QCOMPARE(read.data->size(), 1);
        const AttendanceData &row = read.data->first();
        // This reader is more lenient with ids than the log page is with its totals: the text "7"
        // becomes 7, and 3.9 is cut to 3.
        QCOMPARE(row.id, 7);
        QCOMPARE(row.agentId, 3);
        QCOMPARE(row.eventTime, QStringLiteral("2026-03-05 10:00:00"));
        QCOMPARE(row.status, QStringLiteral("PAUSE"));
        QCOMPARE(row.agentName, QStringLiteral("Amy"));
        // The range text is split at its separators. The first piece becomes the start and the
        // last the end, with the trailing blank removed; the x between them is ignored. The
        // hyphens inside the dates must not split.
        QCOMPARE(read.filters->from, QStringLiteral("2026-3-5"));
        QCOMPARE(read.filters->to, QStringLiteral("2026-3-6"));
        QCOMPARE(read.filters->userExt, Json::array({1}));
        const Filters plain = Filters::fromJson(reportJson(R"({"from":"a","to":"b"})"));
        QCOMPARE(plain.from, QStringLiteral("a"));
        QCOMPARE(plain.to, QStringLiteral("b"));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, AttendanceResponse::fromJson(reportJson(R"({"success":"yes"})")));
        // The start lies 1.5 seconds before 1970. Both the negative sign and the half second have
        // to survive storage, so seconds or an unsigned type would fail here. The values are
        // matched to the members by position, so reordering the struct changes what this sets.
        const AttendanceFilter filter{QDateTime::fromMSecsSinceEpoch(-1500),
                                      std::nullopt,
                                      QStringLiteral("PAUSE"),
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt};
        QCOMPARE(AttendanceFilter::fromJson(filter.toJson()), filter);
        QCOMPARE(filter.toJson()["startDate"], Json(-1500));
    }

    void storedFilterNarrowsRows_data() {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QStringList>("kept");
        const QDateTime march5(QDate(2026, 3, 5), QTime(0, 0));
        // With no condition set, even the row without a time and the one with an unreadable time
        // are kept.
        QTest::newRow("unset") << QByteArray("{}") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("status only") << QByteArray(R"({"status":"PAUSE"})") << QStringList{"a", "c"};
        // Row b is from the day before. Rows c and d drop out because a date bound cannot be
        // checked against a missing or unreadable time.
        QTest::newRow("start date")
            << QByteArray(QStringLiteral(R"({"startDate":%1})").arg(march5.toMSecsSinceEpoch()).toUtf8())
            << QStringList{"a"};
        // The bound is midnight at the start of 4 March, yet b at 23:30 that day is kept: the end
        // date stands for the whole day and not for its first instant.
        QTest::newRow("end day counts whole")
            << QByteArray(QStringLiteral(R"({"endDate":%1})").arg(march5.addDays(-1).toMSecsSinceEpoch()).toUtf8())
            << QStringList{"b"};
        // The stored range text takes no part in the filtering; only the two dates and the status
        // in the rows above narrow the list.
        QTest::newRow("range only") << QByteArray(R"({"dateRange":"x"})") << QStringList{"a", "b", "c", "d"};
    }
    void storedFilterNarrowsRows() {
        QFETCH(QByteArray, filter);
        QFETCH(QStringList, kept);
        QList<AttendanceData> rows;
        auto row = [&rows](const char *name, std::optional<QString> time, const char *status) {
            AttendanceData data;
            data.agentName = QString::fromLatin1(name);
            data.eventTime = time;
            data.status = QString::fromLatin1(status);
            rows << data;
        };
        row("a", QStringLiteral("2026-03-05 09:00:00"), "PAUSE");
        row("b", QStringLiteral("2026-03-04 23:30:00"), "LOGIN");
        row("c", std::nullopt, "PAUSE");
        row("d", QStringLiteral("05/03/2026"), "LOGIN");
        QStringList names;
        for (const AttendanceData &data :
             AttendanceService::applyFilters(rows, AttendanceFilter::fromJson(json::parse(filter.toStdString()))))
            names << *data.agentName;
        // The lists are compared in order, so filtering must also leave the rows in their original
        // sequence.
        QCOMPARE(names, kept);
    }

    // Where the clocks change, a row belongs to the day its own time says: a time inside the skipped hour is kept
    // by a range that holds its day, and the end day counts to its own midnight, whether it has 23 or 25 hours.
    void storedFilterReadsEventTimesOnTheirWallClock_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start"); // a local time, or empty for none
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("eventTime");
        QTest::addColumn<bool>("kept");
        // In Beirut the clocks went from 00:00 straight to 01:00 on this day, so 00:30 never
        // occurred and 01:00 is the day's first moment. That is why the bound is written as 01:00.
        QTest::newRow("in the skipped hour, a range ending on its day")
            << QByteArray("Asia/Beirut") << "2024-03-30 00:00:00"
            << "2024-03-31 01:00:00"
            << "2024-03-31 00:30:00" << true;
        // By the clock 00:30 is earlier than the 01:00 start, but both carry the same date, and
        // the date decides.
        QTest::newRow("in the skipped hour, a range from its day")
            << QByteArray("Asia/Beirut") << "2024-03-31 01:00:00" << QString() << "2024-03-31 00:30:00" << true;
        // Adding 24 hours to the bound would reach 01:00 on 1 April and wrongly let 00:30 in.
        QTest::newRow("the day after a range ending on a day begun in the gap")
            << QByteArray("Asia/Beirut") << QString() << "2024-03-31 01:00:00"
            << "2024-04-01 00:30:00" << false;
        // This day has 25 hours, so midnight plus 24 hours is only 23:00 on the same date and
        // would lose the row at 23:30.
        QTest::newRow("late on a 25-hour end day") << QByteArray("Europe/Berlin") << QString() << "2024-10-27 00:00:00"
                                                   << "2024-10-27 23:30:00" << true;
        // The opposite case: midnight plus 24 hours is 01:00 on the next day, which would wrongly
        // include 00:30.
        QTest::newRow("early on the day after a 23-hour end day")
            << QByteArray("Europe/Berlin") << QString() << "2024-03-31 00:00:00"
            << "2024-04-01 00:30:00" << false;
    }
    void storedFilterReadsEventTimesOnTheirWallClock() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, eventTime);
        QFETCH(bool, kept);
        // The zone must be in force before the texts below are read, since they become local times
        // and their milliseconds depend on it. The named object lives until the function returns,
        // so the filtering happens under the same zone.
        const ZoneScope inZone(zone);
        Json filter = Json::object();
        for (const auto &[key, text] : {std::pair{"startDate", start}, std::pair{"endDate", end}}) {
            // An empty text leaves the key out altogether. Storing 0 instead would set a bound in
            // 1970.
            if (text.isEmpty())
                continue;
            const QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY2(moment.isValid(), qPrintable(text));
            filter[key] = moment.toMSecsSinceEpoch();
        }
        AttendanceData row;
        row.eventTime = eventTime;
        QCOMPARE(AttendanceService::applyFilters({row}, AttendanceFilter::fromJson(filter)).size(), kept ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(AttendanceTrafficModelsTest)
#include "test_attendance_traffic_models.moc"
