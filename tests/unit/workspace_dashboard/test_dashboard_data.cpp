/*
 * Checks how dashboard JSON becomes typed data and how HTTP answers become results, with no server
 * involved: JSON literals and hand-built responses go straight into the parsing functions. The
 * strict reading tests patch one value into a small valid answer, so that value alone decides a
 * row's outcome. Other tests cover writing the data back to JSON, the status code rule for reads,
 * the body rule for writes, and what a log line may show of a caller. The class holds no fields,
 * so no test depends on another having run.
 */
#include "Features/dashboard_feature/data/dashboard_response.h"
#include "Features/dashboard_feature/data/update_status_models.h"
#include "Features/dashboard_feature/data/update_status_repo.h"
#include "core/networking/log_redaction.h"
#include "core/networking/write_answer.h"

#include <QtTest>

using namespace dashboard;

namespace {

// Starts from an answer that reads without error and changes the value at one JSON pointer. The
// base has to stay readable, or the refusal tests would pass for the wrong reason.
Json answerWith(const char *path, const Json &value) {
    Json answer = Json::parse(R"({"status": true, "data": {"channels": {"channels": [{"extension": "1001"}]},
        "offered_completed_missed": {"agents": {}}, "report": {}, "out_performance_total": {}}})");
    // Assigning through a pointer also adds a missing member, so "/errors" and
    // "/data/paused_agents" work although the base has neither.
    // "/data/channels/channels/0/extension" replaces the "1001" of the first channel.
    answer[Json::json_pointer(path)] = value;
    return answer;
}

HttpResponse responseOf(int status, const QByteArray &body) {
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    return response;
}

} // namespace

// The dashboard answer is read strictly: one value of the wrong JSON type refuses the whole answer.
class DashboardDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesOfTheRightTypeAreRead_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");
        // Fractions are cut toward zero, not rounded: 7.9 reads as 7, and -2.5 in the next row as
        // -2 where rounding down would give -3.
        QTest::newRow("integer from a fraction") << "/data/total_agents"
                                                 << "7.9"
                                                 << "7";
        QTest::newRow("negative fraction toward zero") << "/data/channels/count_waiting"
                                                       << "-2.5"
                                                       << "-2";
        QTest::newRow("whole integer") << "/data/report/overall_missed_calls"
                                       << "14"
                                       << "14";
        QTest::newRow("text as received") << "/data/report/average_ring_time"
                                          << R"("00:00:09")"
                                          << "00:00:09";
        // Null is accepted for an optional field and leaves it empty, which the test shows as
        // "absent". It is not refused like a value of another type.
        QTest::newRow("null is absent") << "/data/total_agents"
                                        << "null"
                                        << "absent";
    }
    void valuesOfTheRightTypeAreRead() {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(QString, read);
        // The data is copied out within this statement, because the response it belongs to is a
        // temporary that is gone afterwards.
        const DashboardData data =
            *DashboardResponse::fromJson(answerWith(path.toUtf8().constData(), Json::parse(value.toStdString()))).data;
        // Turns any optional field into text so that one column can hold the expected value of
        // numbers and texts alike. The branch is chosen at compile time, since QString::number has
        // no form that takes a QString.
        const auto shown = [](const auto &field) -> QString {
            if (!field)
                return QStringLiteral("absent");
            if constexpr (std::is_same_v<std::decay_t<decltype(*field)>, QString>)
                return *field;
            else
                return QString::number(*field);
        };
        // The end of the path picks the field to compare. A path that matches none of the first
        // three falls through to averageRingTime, so a row for another field needs a branch of its
        // own here.
        if (path.endsWith(QLatin1String("total_agents")))
            QCOMPARE(shown(data.totalAgents), read);
        else if (path.endsWith(QLatin1String("count_waiting")))
            QCOMPARE(shown(data.channels->countWaiting), read);
        else if (path.endsWith(QLatin1String("overall_missed_calls")))
            QCOMPARE(shown(data.report->overallMissedCalls), read);
        else
            QCOMPARE(shown(data.report->averageRingTime), read);
    }

    // Each value is valid JSON, so a refusal comes from the reader and not from Json::parse. The
    // rows reach from the top of the answer down into list elements and a single agent.
    void aValueOfAnotherTypeRefusesTheWholeAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::newRow("extension as a number") << "/data/channels/channels/0/extension"
                                               << "1001";
        QTest::newRow("answer status as text") << "/status"
                                               << R"("ok")";
        QTest::newRow("data as an array") << "/data"
                                          << "[]";
        QTest::newRow("integer as text") << "/data/total_agents"
                                         << R"("7")";
        QTest::newRow("channels as an object") << "/data/channels/channels"
                                               << "{}";
        QTest::newRow("channel list of numbers") << "/data/channels/channels"
                                                 << "[1]";
        QTest::newRow("agent status as text") << "/data/offered_completed_missed/agents/a"
                                              << R"({"status": "avail"})";
        QTest::newRow("errors as an object") << "/errors"
                                             << "{}";
        // The type is right here, but 1e300 is far beyond a 64-bit integer. It is refused rather
        // than clamped, unlike 7.9, which only loses its fraction.
        QTest::newRow("integer beyond range") << "/data/total_agents"
                                              << "1e300";
        // A bare number for paused_agents is read as false, but once the value is a list, its
        // elements must be readable as agents, so [1, 2] refuses the whole answer.
        QTest::newRow("paused agents of numbers") << "/data/paused_agents"
                                                  << "[1, 2]";
    }
    void aValueOfAnotherTypeRefusesTheWholeAnswer() {
        QFETCH(QString, path);
        QFETCH(QString, value);
        const Json answer = answerWith(path.toUtf8().constData(), Json::parse(value.toStdString()));
        // Only JsonError, or a type derived from it, passes. Returning normally or throwing
        // something else fails the row.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, DashboardResponse::fromJson(answer));
    }

    // This key is read leniently, unlike the rest: a boolean or a list is kept, while an object,
    // number, text, null or missing key becomes false instead of an error.
    void pausedAgentsKeepBooleansAndLists_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");
        QTest::newRow("true") << "true"
                              << "true";
        QTest::newRow("false") << "false"
                               << "false";
        QTest::newRow("list") << R"([{"extension": "1004", "PausedReason": "Break"}])"
                              << "1 paused: 1004";
        QTest::newRow("object") << "{}"
                                << "false";
        QTest::newRow("number") << "3"
                                << "false";
        QTest::newRow("text") << R"("yes")"
                              << "false";
        QTest::newRow("null") << "null"
                              << "false";
        QTest::newRow("missing") << ""
                                 << "false";
    }
    void pausedAgentsKeepBooleansAndLists() {
        QFETCH(QString, value);
        QFETCH(QString, read);
        Json data = Json::object();
        // Empty text is not valid JSON, so the table uses it as the sign to leave the key out
        // altogether, which is a different case from null.
        if (!value.isEmpty())
            data["paused_agents"] = Json::parse(value.toStdString());
        const PausedAgents paused = DashboardData::fromJson(data).pausedAgents;
        if (const bool *flag = std::get_if<bool>(&paused)) {
            QCOMPARE(*flag ? QStringLiteral("true") : QStringLiteral("false"), read);
        } else {
            // The list row has one agent and becomes "1 paused: 1004". front() needs at least one
            // element and its extension must be set, so a row with an empty list would need its
            // own branch.
            const auto &list = std::get<std::vector<PausedAgent>>(paused);
            QCOMPARE(QStringLiteral("%1 paused: %2").arg(list.size()).arg(*list.front().extension), read);
        }
    }

    void agentsComeFromObjectMembersOnly_data() {
        QTest::addColumn<QString>("agents");
        QTest::addColumn<QStringList>("keys");
        // The member "n" is skipped because 5 is not an object, while "b2" is kept although its
        // object is empty.
        QTest::newRow("object: objects only")
            << R"({"a1": {"agent_name": "Amira"}, "n": 5, "b2": {}})" << QStringList{"a1", "b2"};
        QTest::newRow("empty array") << "[]" << QStringList{};
        QTest::newRow("array of agents") << R"([{"agent_name": "Amira"}])" << QStringList{};
        QTest::newRow("text") << R"("none")" << QStringList{};
    }
    void agentsComeFromObjectMembersOnly() {
        QFETCH(QString, agents);
        QFETCH(QStringList, keys);
        const auto table = OfferedCompletedMissed::fromJson(Json{{"agents", Json::parse(agents.toStdString())}}).agents;
        // Arrays and text still give a table, only without entries. Even an array holding a proper
        // agent object yields none, because an agent's key comes from its member name.
        QVERIFY(table);
        QStringList read;
        for (const auto &[key, agent] : table->entries)
            read << key;
        QCOMPARE(read, keys);
        // Null is the one value here that leaves the table itself absent, so callers can tell "no
        // agents" from "not given".
        QVERIFY(!OfferedCompletedMissed::fromJson(Json{{"agents", nullptr}}).agents);
    }

    void toJsonWritesTheSameKeysBack() {
        const Json answer = Json::parse(R"({"status": true, "data": {"channels": {"count_active_inbound": 2,
            "count_active_outbound": null, "count_agents_on_call": 1, "count_waiting": 0, "channels": [
            {"context": "q", "extension": "1002", "duration": "00:01:00", "status": "Up", "CallerIDNum": "555",
             "lineNumber": "1", "direction": "inbound"}]}, "paused_agents": true,
            "offered_completed_missed": {"queues": null, "agents": {"x": {"agent_name": "A", "extension": "1",
            "acd_calls": 12.0, "aban_calls": null, "status": {"status": "avail", "time": 3}, "time": null,
            "queue_id": null}}, "queues_count": 1}}})");
        const Json written = DashboardResponse::fromJson(answer).toJson();
        QCOMPARE(written["data"]["channels"]["channels"][0], answer["data"]["channels"]["channels"][0]);
        // JSON equality treats a missing member as different from a null one, so the nulls inside
        // agent "x" must be written back and not dropped.
        QCOMPARE(written["data"]["offered_completed_missed"]["agents"],
                 answer["data"]["offered_completed_missed"]["agents"]);
        // As numbers 12 and 12.0 compare equal, so the comparison above would not notice a lost
        // fraction. The dumped text does.
        QCOMPARE(written["data"]["offered_completed_missed"]["agents"]["x"]["acd_calls"].dump(), std::string("12.0"));
        QCOMPARE(written["data"]["paused_agents"], Json(true));
        // Reading the written answer and writing it again must change nothing, which covers the
        // members not compared one by one above.
        QCOMPARE(DashboardResponse::fromJson(written).toJson(), written);
    }

    void onlyA200AnswerIsData_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << 200 << QByteArray(R"({"status": true, "data": {}})") << QString();
        // The body is the same as in the 200 row, so the status code alone makes this an error,
        // even though 204 counts as success in HTTP.
        QTest::newRow("204 with a body") << 204 << QByteArray(R"({"status": true, "data": {}})")
                                         << "Request failed with status: 204";
        QTest::newRow("201") << 201 << QByteArray("{}") << "Request failed with status: 201";
    }
    void onlyA200AnswerIsData() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const ApiResult<DashboardResponse> result = UpdateStatusRepoImp::dashboardFrom(responseOf(status, body));
        // Empty text stands for "no error", as expected for the 200 row. An error must also carry
        // the HTTP status as its code.
        QCOMPARE(result.error() ? result.error()->message.value_or(QString()) : QString(), error);
        if (result.error())
            QCOMPARE(result.error()->code, std::optional<int64_t>(status));
    }

    // The HTTP status is 200 in all rows, so the body decides. An explicit false under "status" or
    // "success" refuses the write; a text status, an empty body or one that is not JSON lets it
    // pass.
    void statusPostsFollowTheOneWriteRule_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("text status") << QByteArray(R"({"status": "success", "message": "Status updated"})")
                                     << QString();
        QTest::newRow("boolean true") << QByteArray(R"({"status": true, "message": "ok"})") << QString();
        QTest::newRow("no body") << QByteArray() << QString();
        QTest::newRow("not JSON") << QByteArray("<html>") << QString();
        QTest::newRow("status false") << QByteArray(R"({"status": false, "message": "Agent is on a call"})")
                                      << "Agent is on a call";
        // With no message in the body, the failure is the fallback text that the test hands to
        // judgeWriteAnswer.
        QTest::newRow("success false without message")
            << QByteArray(R"({"success": false})") << "Status update refused";
    }
    void statusPostsFollowTheOneWriteRule() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        const ApiResult<Json> outcome =
            judgeWriteAnswer(responseOf(200, body), QStringLiteral("Status update refused"));
        QCOMPARE(outcome.error() ? outcome.error()->message.value_or(QString()) : QString(), failure);
    }

    void theConsoleNeverSeesALiveCallersNumber() {
        const QString logged = redaction::bodyForLog(
            R"({"data": {"channels": {"channels": [{"CallerIDNum": "+962791234567", "extension": "1002"}]}}})");
        // Looks for the last nine digits only, so a kept country prefix would not fail the test.
        // The extension must survive, or the log line would no longer show which channel it
        // concerns.
        QVERIFY2(!logged.contains(QLatin1String("791234567")), qPrintable(logged));
        QVERIFY(logged.contains(QLatin1String("1002")));
    }

    // Both members must be present and be text. A boolean status is refused here, although
    // judgeWriteAnswer accepts it.
    void updateStatusResponseNeedsTwoTexts_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("readable");
        QTest::newRow("both texts") << R"({"status": "success", "message": "ok"})" << true;
        QTest::newRow("status boolean") << R"({"status": true, "message": "ok"})" << false;
        QTest::newRow("message missing") << R"({"status": "success"})" << false;
        QTest::newRow("message null") << R"({"status": "success", "message": null})" << false;
    }
    void updateStatusResponseNeedsTwoTexts() {
        QFETCH(QString, body);
        QFETCH(bool, readable);
        bool read = true;
        try {
            UpdateStatusResponse::fromJson(Json::parse(body.toStdString()));
        } catch (const json::JsonError &) {
            read = false;
        }
        QCOMPARE(read, readable);
        // The expected text puts "name" before "command", so the order of the members is checked
        // too, and Json has to keep the order of insertion.
        const UpdateStatusRequestBody request{QStringLiteral("Break"), QStringLiteral("break")};
        QCOMPARE(request.toJson().dump(), std::string(R"({"name":"Break","command":"break"})"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include must follow the class,
// because a Q_OBJECT class declared in a .cpp file has its generated code compiled in here.
QTEST_GUILESS_MAIN(DashboardDataTest)
#include "test_dashboard_data.moc"
