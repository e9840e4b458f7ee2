/*
 * Turns the reporting server's JSON answers into performance and out-performance records, and the
 * performance records back into JSON. Reading starts at a response's fromJson and goes down
 * through the fromJson of each nested type. Both data types accept two layouts and choose one by
 * the keys they find, so the callers see the same records either way. Performance fields are read
 * strictly: a present value of the wrong kind throws JsonError and ends the whole answer.
 * Out-performance rows are read leniently, keeping values as text and leaving unreadable counts
 * absent.
 */
#include "Features/reporting_features/performance_features/data/performance_models.h"

#include "core/utils/whole_number.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace performance {

namespace {

// Folds a missing key and an explicit null into one case, a null pointer, so the readers below
// need a single test for "no value".
const Json *present(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// Marked noreturn because intField ends with this call and has no return after it. The key goes
// into the message, which is what tells a failed answer's cause apart in the log.
[[noreturn]] void wrongKind(const char *key, const char *expected) {
    throw json::JsonError(std::string("performance field ") + key + " is not " + expected);
}

// Strict reader for counts. Absent gives nullopt, 12 and "12" both give 12, but a boolean, a list
// or a text such as "abc" throws. Use intForm where an unreadable count must not end the answer.
OptInt intField(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number() || value->is_string()) {
        // A number or text that toInt can't read falls out of this block to the throw below, so
        // nullopt from this function always means absent or null.
        if (const OptInt number = toInt(value))
            return number;
    }
    wrongKind(key, "a number");
}

// Only a JSON string is accepted: a number under the key throws instead of being converted.
// textForm is the reader that converts.
OptText textField(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

// No conversion from 0, 1 or "true": those throw.
std::optional<bool> boolField(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongKind(key, "a boolean");
    return value->get<bool>();
}

// Guards the start of the strict fromJson methods, before any field is looked up. The key only
// names the value in the error message; nothing is looked up by it.
const Json &objectValue(const Json &value, const char *key) {
    if (!value.is_object())
        wrongKind(key, "an object");
    return value;
}

// Any present value in its text form.
OptText textForm(const Json &object, const char *key) {
    const Json *value = present(object, key);
    return value ? OptText(json::text(*value)) : std::nullopt;
}

// The first of two keys that is present.
OptText textForm(const Json &object, const char *key, const char *otherKey) {
    // The choice goes by presence alone, so an empty text under the first key still wins over a
    // filled second key.
    return present(object, key) ? textForm(object, key) : textForm(object, otherKey);
}

// Lenient counterpart of intField: it shares toInt but leaves an unreadable count absent instead
// of throwing.
OptInt intForm(const Json &object, const char *key) { return toInt(present(object, key)); }

// An absent count is written as null, so its key stays in the output and reads back as absent.
Json intJson(const OptInt &value) { return value ? Json(*value) : Json(nullptr); }

// An object gives its entries in order; absent gives none; anything else an empty map.
template <typename T, typename Read>
std::optional<OrderedMap<T>> mapOf(const Json &object, const char *key, Read read) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    // From here on the result is present, even if empty, which keeps it distinct from the absent
    // case above. If read throws on one entry, the whole map is lost with it.
    OrderedMap<T> map;
    if (value->is_object())
        for (const auto &[entryKey, entry] : value->items())
            map.put(QString::fromStdString(entryKey), read(entry));
    return map;
}

// Text values are written directly, and a value of another type must have its own toJson. An
// absent map becomes null.
template <typename T>
Json mapJson(const std::optional<OrderedMap<T>> &map) {
    if (!map)
        return nullptr;
    // Starting from an object matters for an empty map: a default Json is null, which would read
    // back as absent.
    Json object = Json::object();
    for (const auto &[key, value] : map->entries()) {
        if constexpr (std::is_same_v<T, QString>)
            object[key.toStdString()] = value.toStdString();
        else
            object[key.toStdString()] = value.toJson();
    }
    return object;
}

// Reads one option's label. A null label becomes the text "null", so the option keeps its entry in
// the map.
QString optionName(const Json &value) { return value.is_null() ? QStringLiteral("null") : json::text(value); }

// Elements of a present list that are objects; a present non-list throws.
template <typename T, typename Read>
QList<T> objectRows(const Json &object, const char *key, Read read) {
    QList<T> rows;
    const Json *value = present(object, key);
    if (!value)
        return rows;
    if (!value->is_array())
        wrongKind(key, "a list");
    // The list's size is an upper limit, since elements that are not objects are skipped.
    rows.reserve(qsizetype(value->size()));
    for (const Json &element : *value)
        if (element.is_object())
            rows.append(read(element));
    return rows;
}

// Used to recognise a layout: missing, null and object values all answer false, and nothing
// throws.
bool isList(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && value->is_array();
}

} // namespace

// Accepts a null pointer, so the result of present() can be passed straight in. It reports
// anything unreadable as nullopt and leaves it to the caller whether that is an error.
OptInt toInt(const Json *value) {
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number()) // beyond 64 bits is unreadable, like any other unreadable count
        return json::wholeNumber(*value);
    // Whole numbers are tried before doubles because a double can't hold every 64-bit value:
    // 9007199254740993 would come back as 9007199254740992.
    const QString text = json::text(*value).trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    // A server that writes counts as "5.0" still means 5.
    const double number = text.toDouble(&ok);
    return ok ? json::wholeNumber(number) : std::nullopt;
}

// Reads a clock text as seconds: "01:02:03" gives 3600 + 120 + 3 = 3723, "02:30" gives 150 and a
// plain "45" gives 45. The parts are not limited to 59, so "00:90" gives 90. Absent or empty text
// gives nullopt.
OptInt hmsToSeconds(const OptText &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(':'));
    QList<int64_t> numbers;
    const qsizetype used = parts.size() == 3 || parts.size() == 2 ? parts.size() : 1;
    for (qsizetype i = 0; i < used; ++i) {
        bool ok = false;
        numbers << parts[i].toLongLong(&ok);
        // A failed conversion yields 0, so without this test a damaged part would silently count
        // as zero seconds.
        if (!ok)
            return std::nullopt;
    }
    if (used == 3)
        return numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
    if (used == 2)
        return numbers[0] * 60 + numbers[1];
    return numbers[0];
}

// Values are passed by position and all have the same type, so a new or moved field must keep the
// order of the struct; the compiler won't notice a swap. One wrong kind among them throws for the
// whole agent.
Agent Agent::fromJson(const Json &json) {
    objectValue(json, "agent");
    return Agent{intField(json, "agent_calls"), intField(json, "agent_ring_time"), intField(json, "agent_talk_time"),
                 intField(json, "agent_hangup"), intField(json, "customer_hangup")};
}

// Uses the same keys as fromJson, so a written agent can be read back with its absent counts still
// absent.
Json Agent::toJson() const {
    return Json{{"agent_calls", intJson(agentCalls)},
                {"agent_ring_time", intJson(agentRingTime)},
                {"agent_talk_time", intJson(agentTalkTime)},
                {"agent_hangup", intJson(agentHangup)},
                {"customer_hangup", intJson(customerHangup)}};
}

// The position of a key here is the position of its count in counts. Reading and writing both go
// through this table, so reordering it changes what each index of counts means to other code.
const std::array<const char *, 9> ServiceLevel::keys{"0_to_5",   "6_to_10",  "11_to_15", "16_to_20", "21_to_25",
                                                     "26_to_30", "31_to_35", "36_to_40", "41_to_up"};

// A range that the server leaves out stays absent and does not become 0.
ServiceLevel ServiceLevel::fromJson(const Json &json) {
    objectValue(json, "service_level");
    ServiceLevel level;
    for (size_t i = 0; i < keys.size(); ++i)
        level.counts[i] = intField(json, keys[i]);
    return level;
}

// Writes all nine keys, with null for a range that has no count.
Json ServiceLevel::toJson() const {
    Json object = Json::object();
    for (size_t i = 0; i < keys.size(); ++i)
        object[keys[i]] = intJson(counts[i]);
    return object;
}

// Counts and the ring time are read as numbers, the other times and the queue's extension and name
// as texts. An extension sent as a JSON number therefore throws.
QueueResult QueueResult::fromJson(const Json &json) {
    objectValue(json, "queue");
    return QueueResult{intField(json, "overall_total_callsForQueue"),
                       intField(json, "overall_answered_callsForQueue"),
                       intField(json, "overall_dropped_callsForQueue"),
                       intField(json, "overall_failover_callsForQueue"),
                       intField(json, "overall_ring_timeForQueue"),
                       textField(json, "overall_talk_timeForQueue"),
                       textField(json, "average_ring_timeForQueue"),
                       textField(json, "average_call_timeForQueue"),
                       textField(json, "queueExt"),
                       textField(json, "queueName")};
}

Json QueueResult::toJson() const {
    return Json{{"overall_total_callsForQueue", intJson(overallTotalCallsForQueue)},
                {"overall_answered_callsForQueue", intJson(overallAnsweredCallsForQueue)},
                {"overall_dropped_callsForQueue", intJson(overallDroppedCallsForQueue)},
                {"overall_failover_callsForQueue", intJson(overallFailoverCallsForQueue)},
                {"overall_ring_timeForQueue", intJson(overallRingTimeForQueue)},
                {"overall_talk_timeForQueue", json::textOrNull(overallTalkTimeForQueue)},
                {"average_ring_timeForQueue", json::textOrNull(averageRingTimeForQueue)},
                {"average_call_timeForQueue", json::textOrNull(averageCallTimeForQueue)},
                {"queueExt", json::textOrNull(queueExt)},
                {"queueName", json::textOrNull(queueName)}};
}

namespace {

// Fills the eight overall fields of an existing report, for both layouts. It overwrites them all:
// an empty summary sets each one to absent. The service level is left to the callers, which differ
// in how strictly they read it.
void readSummary(Report &report, const Json &summary) {
    report.overallTotalCalls = intField(summary, "overall_total_calls");
    report.overallAnsweredCalls = intField(summary, "overall_answered_calls");
    report.overallDroppedCalls = intField(summary, "overall_dropped_calls");
    report.overallFailoverCalls = intField(summary, "overall_failover_calls");
    report.overallRingTime = intField(summary, "overall_ring_time");
    report.overallTalkTime = textField(summary, "overall_talk_time");
    report.averageRingTime = textField(summary, "average_ring_time");
    report.averageCallTime = textField(summary, "average_call_time");
}

// The key of the index-th element of the agents section.
QString sectionAgentKey(const Json &row, size_t index) {
    // The name is preferred, then the id, then the position. An empty name counts as missing, so a
    // row at index 3 with an empty name and no id becomes "agent_3".
    const OptText name = textForm(row, "agent_name");
    if (name && !name->isEmpty())
        return *name;
    if (const OptText id = textForm(row, "agent_id"))
        return *id;
    return QStringLiteral("agent_") + QString::number(index);
}

// Builds an agent from a row of the list layout, where times may come as clock texts instead of
// seconds. The seconds fields are read strictly, but an unreadable clock text only leaves the time
// absent.
Agent sectionAgent(const Json &row) {
    Agent agent{intField(row, "agent_calls"), intField(row, "agent_ring_time"), intField(row, "agent_talk_time"),
                intField(row, "agent_hangup"), intField(row, "customer_hangup")};
    // Tests whether the field is there, not its value, so a real 0 is kept and not replaced by the
    // clock text.
    if (!agent.agentRingTime)
        agent.agentRingTime = hmsToSeconds(textForm(row, "avg_ring_time"));
    // A row without agent_talk_time but with a total_talk_time of "00:05:30" gets 330 seconds.
    if (!agent.agentTalkTime)
        agent.agentTalkTime = hmsToSeconds(textForm(row, "total_talk_time"));
    return agent;
}

} // namespace

// Reads the layout with agents as an object keyed by agent and queues under resultsForQueues. It
// is the strict one of the two report readers: a service level or a queue row that is not an
// object throws.
Report Report::fromJson(const Json &json) {
    objectValue(json, "report");
    Report report;
    readSummary(report, json);
    if (const Json *level = present(json, "service_level"))
        report.serviceLevel = ServiceLevel::fromJson(*level);
    report.agents = mapOf<Agent>(json, "agents", [](const Json &value) { return Agent::fromJson(value); });
    if (const Json *queues = present(json, "resultsForQueues")) {
        if (!queues->is_array())
            wrongKind("resultsForQueues", "a list");
        QList<QueueResult> rows;
        for (const Json &element : *queues)
            rows << QueueResult::fromJson(element);
        // Assigned only when the key is present, so an absent list stays distinct from an empty
        // one.
        report.resultsForQueues = rows;
    }
    return report;
}

// Reads the layout with separate sections. Each pointer may be null, but agents and queues must be
// lists when given; PerformanceData::fromJson checks that first. Rows that are not objects are
// skipped, though a wrong field inside a row still throws.
Report Report::fromApiSections(const Json *agents, const Json *queues, const Json *summary) {
    Report report;
    // Stands in for a missing summary, so that each lookup below finds nothing and the totals stay
    // absent. It is a named local because totals refers to it until the end of the function.
    const Json emptySummary = Json::object();
    const Json &totals = summary ? *summary : emptySummary;
    OrderedMap<Agent> agentMap;
    if (agents) {
        // Walks by index because the position can become part of the key. Skipped rows count too,
        // so the numbers match the places in the server's list.
        for (size_t index = 0; index < agents->size(); ++index) {
            const Json &row = (*agents)[index];
            if (row.is_object())
                agentMap.put(sectionAgentKey(row, index), sectionAgent(row));
        }
    }
    // Set even when the section is missing: in this layout agents is present and possibly empty,
    // as is resultsForQueues below.
    report.agents = agentMap;
    QList<QueueResult> queueRows;
    if (queues)
        for (const Json &row : *queues)
            if (row.is_object())
                queueRows << QueueResult::fromJson(row);
    report.resultsForQueues = queueRows;
    if (const Json *level = present(totals, "service_level"); level && level->is_object())
        report.serviceLevel = ServiceLevel::fromJson(*level);
    readSummary(report, totals);
    return report;
}

// Writes the layout that Report::fromJson reads, whichever of the two the report came from.
Json Report::toJson() const {
    Json object{{"overall_total_calls", intJson(overallTotalCalls)},
                {"overall_answered_calls", intJson(overallAnsweredCalls)},
                {"overall_dropped_calls", intJson(overallDroppedCalls)},
                {"overall_failover_calls", intJson(overallFailoverCalls)},
                {"overall_ring_time", intJson(overallRingTime)},
                {"overall_talk_time", json::textOrNull(overallTalkTime)},
                {"average_ring_time", json::textOrNull(averageRingTime)},
                {"average_call_time", json::textOrNull(averageCallTime)},
                {"service_level", serviceLevel ? serviceLevel->toJson() : Json(nullptr)},
                {"agents", mapJson(agents)}};
    // Absent queues are written as null and an empty list as an empty array, matching how fromJson
    // tells them apart.
    if (resultsForQueues) {
        Json rows = Json::array();
        for (const QueueResult &row : *resultsForQueues)
            rows.push_back(row.toJson());
        object["resultsForQueues"] = rows;
    } else {
        object["resultsForQueues"] = nullptr;
    }
    return object;
}

// Both maps go from an option's key to its label, and each stays absent when its key is missing.
Options Options::fromJson(const Json &json) {
    objectValue(json, "options");
    return Options{mapOf<QString>(json, "agents", optionName), mapOf<QString>(json, "groups", optionName)};
}

Json Options::toJson() const { return Json{{"agents", mapJson(agents)}, {"groups", mapJson(groups)}}; }

// The two extension filters are kept as raw JSON in whatever kind they arrive, with null for a
// missing one. Only the date range has to be a text.
PerformanceFilters PerformanceFilters::fromJson(const Json &json) {
    objectValue(json, "filters");
    const Json *group = present(json, "group_ext");
    const Json *user = present(json, "user_ext");
    return PerformanceFilters{textField(json, "daterange"), group ? *group : Json(nullptr),
                              user ? *user : Json(nullptr)};
}

Json PerformanceFilters::toJson() const {
    return Json{{"daterange", json::textOrNull(daterange)}, {"group_ext", groupExt}, {"user_ext", userExt}};
}

// All seven values, counts included, must arrive as texts; a JSON number here throws.
MissedCall MissedCall::fromJson(const Json &json) {
    objectValue(json, "missed call");
    return MissedCall{textField(json, "inbound_total"),    textField(json, "inbound_completed"),
                      textField(json, "inbound_noanswer"), textField(json, "inbound_rejected"),
                      textField(json, "inbound_duration"), textField(json, "outbound"),
                      textField(json, "outbound_duration")};
}

Json MissedCall::toJson() const {
    return Json{{"inbound_total", json::textOrNull(inboundTotal)},
                {"inbound_completed", json::textOrNull(inboundCompleted)},
                {"inbound_noanswer", json::textOrNull(inboundNoanswer)},
                {"inbound_rejected", json::textOrNull(inboundRejected)},
                {"inbound_duration", json::textOrNull(inboundDuration)},
                {"outbound", json::textOrNull(outbound)},
                {"outbound_duration", json::textOrNull(outboundDuration)}};
}

PerformanceData PerformanceData::fromJson(const Json &json) {
    objectValue(json, "data");
    PerformanceData data;
    // A summary key is enough to choose the sections layout, even if its value is null. agents and
    // queues count only as lists, because an object under agents doesn't mark this layout.
    const bool sections = json.contains("summary") || isList(json, "agents") || isList(json, "queues");
    if (sections) {
        const Json *summary = json::field(json, "summary");
        // The list test comes before the indexing because operator[] on a const Json requires the
        // key to exist. A summary that isn't an object is passed on as null and leaves the totals
        // absent.
        data.report = Report::fromApiSections(isList(json, "agents") ? &json["agents"] : nullptr,
                                              isList(json, "queues") ? &json["queues"] : nullptr,
                                              summary && summary->is_object() ? summary : nullptr);
        // Filters and options of the wrong kind are ignored in this layout, while the branch below
        // throws for them.
        if (const Json *filters = json::field(json, "filters"); filters && filters->is_object())
            data.filters = PerformanceFilters::fromJson(*filters);
        if (const Json *options = json::field(json, "options"); options && options->is_object())
            data.options = Options::fromJson(*options);
    } else {
        if (const Json *report = present(json, "report"))
            data.report = Report::fromJson(*report);
        if (const Json *filters = present(json, "filters"))
            data.filters = PerformanceFilters::fromJson(*filters);
        if (const Json *options = present(json, "options"))
            data.options = Options::fromJson(*options);
    }
    // Read after the branch because both layouts carry it under the same key.
    data.missedCalls =
        mapOf<MissedCall>(json, "missed_calls", [](const Json &value) { return MissedCall::fromJson(value); });
    return data;
}

// The output has a report key and none of the section keys, so fromJson takes its second branch
// when it reads this back.
Json PerformanceData::toJson() const {
    return Json{{"report", report ? report->toJson() : Json(nullptr)},
                {"missed_calls", mapJson(missedCalls)},
                {"filters", filters ? filters->toJson() : Json(nullptr)},
                {"options", options ? options->toJson() : Json(nullptr)}};
}

// Null data leaves the record without data, which is not an error. Data of another kind than an
// object throws.
PerformanceResponse PerformanceResponse::fromJson(const Json &json) {
    objectValue(json, "answer");
    PerformanceResponse response;
    response.status = boolField(json, "status");
    if (const Json *data = present(json, "data"))
        response.data = PerformanceData::fromJson(*data);
    response.message = textField(json, "message");
    if (const Json *errors = present(json, "errors")) {
        if (!errors->is_array())
            wrongKind("errors", "a list");
        // The elements are kept as raw JSON, since only the list itself is checked.
        response.errors = *errors;
    }
    return response;
}

Json PerformanceResponse::toJson() const {
    return Json{{"status", status ? Json(*status) : Json(nullptr)},
                {"data", data ? data->toJson() : Json(nullptr)},
                {"message", json::textOrNull(message)},
                {"errors", errors ? *errors : Json(nullptr)}};
}

// Expects the caller to have checked for an object. Most counts are kept in text form, so a number
// and a text are both accepted, and two of the fields are looked up under either of two spellings.
OutPerformanceTotal OutPerformanceTotal::fromJson(const Json &json) {
    return OutPerformanceTotal{intForm(json, "total_users"),
                               intForm(json, "total_calls"),
                               textForm(json, "answered_calls"),
                               textForm(json, "no_answered_calls", "no_answer_calls"),
                               textForm(json, "failed_calls"),
                               textForm(json, "busy_calls"),
                               textForm(json, "average_duration_seconds", "avg_duration"),
                               textForm(json, "total_talk_time"),
                               textForm(json, "avg_talk_time")};
}

// Fills the same nine positions as fromJson from the summary's own keys; the number of users comes
// from agents_count.
OutPerformanceTotal OutPerformanceTotal::fromSummary(const Json &json) {
    return OutPerformanceTotal{
        intForm(json, "agents_count"),     intForm(json, "total_calls"),      textForm(json, "answered_calls"),
        textForm(json, "no_answer_calls"), textForm(json, "failed_calls"),    textForm(json, "busy_calls"),
        textForm(json, "avg_duration"),    textForm(json, "total_talk_time"), textForm(json, "avg_talk_time")};
}

// Each of the five-letter differences between the layouts is handled by a pair of keys, and the
// first one present wins.
OutPerformanceDatum OutPerformanceDatum::fromJson(const Json &json) {
    return OutPerformanceDatum{textForm(json, "cnum", "agent_ext"),
                               textForm(json, "user_name", "agent_name"),
                               textForm(json, "call_date"),
                               intForm(json, "total_calls"),
                               textForm(json, "answered_calls"),
                               textForm(json, "no_answered_calls", "no_answer_calls"),
                               textForm(json, "failed_calls"),
                               textForm(json, "busy_calls"),
                               textForm(json, "average_duration_seconds", "avg_duration"),
                               textForm(json, "total_talk_time"),
                               textForm(json, "avg_talk_time")};
}

// A by_agent row has no date of its own here, so nullopt holds the third position, which fromJson
// fills from call_date. The rest must stay in the same order as there.
OutPerformanceDatum OutPerformanceDatum::fromAgentRow(const Json &json) {
    return OutPerformanceDatum{
        textForm(json, "agent_ext"),       textForm(json, "agent_name"),     std::nullopt,
        intForm(json, "total_calls"),      textForm(json, "answered_calls"), textForm(json, "no_answer_calls"),
        textForm(json, "failed_calls"),    textForm(json, "busy_calls"),     textForm(json, "avg_duration"),
        textForm(json, "total_talk_time"), textForm(json, "avg_talk_time")};
}

OutPerformanceDateRow OutPerformanceDateRow::fromJson(const Json &json) {
    return OutPerformanceDateRow{textForm(json, "call_date"), textForm(json, "agent_name"),
                                 intForm(json, "total_calls"), textForm(json, "answered_calls"),
                                 textForm(json, "failed_calls")};
}

OutPerformanceData OutPerformanceData::fromJson(const Json &json) {
    OutPerformanceData data;
    // The same kind of choice as in PerformanceData::fromJson: a summary key of any value, or a
    // list under either of the other two keys.
    const bool sections = json.contains("summary") || isList(json, "by_agent") || isList(json, "by_date");
    if (sections) {
        if (const Json *summary = json::field(json, "summary"); summary && summary->is_object())
            data.totals = OutPerformanceTotal::fromSummary(*summary);
        // Once this layout is chosen, by_agent and by_date may be missing but must be lists if
        // present, otherwise objectRows throws.
        data.agentRows = objectRows<OutPerformanceDatum>(json, "by_agent", &OutPerformanceDatum::fromAgentRow);
        data.dateRows = objectRows<OutPerformanceDateRow>(json, "by_date", &OutPerformanceDateRow::fromJson);
        // Must follow the line that fills dateRows, as the days are summed from those rows. The
        // other layout leaves both at their defaults.
        data.days = daysOf(data.dateRows);
    } else {
        if (present(json, "performance_data"))
            data.agentRows = objectRows<OutPerformanceDatum>(json, "performance_data", &OutPerformanceDatum::fromJson);
        if (const Json *total = json::field(json, "performance_total"); total && total->is_object())
            data.totals = OutPerformanceTotal::fromJson(*total);
    }
    return data;
}

// Gives 0 for absent or unreadable text, so that such a row adds nothing to a day's sum.
int64_t wholeCount(const OptText &text) {
    if (!text)
        return 0;
    bool read = false;
    const qlonglong value = text->trimmed().toLongLong(&read);
    return read ? value : 0;
}

// Adds up the rows of each date into one day: two rows of the same date with 4 and 6 calls give a
// single day with a total of 10.
QList<OutPerformanceDay> daysOf(const QList<OutPerformanceDateRow> &rows) {
    // A report's rows come agent by agent over the same few dates: a hash finds a day without comparing texts.
    QHash<QString, qsizetype> places;
    QList<OutPerformanceDay> days;
    for (const OutPerformanceDateRow &row : rows) {
        // Rows without a date are gathered in one day of their own, so their calls still count.
        const QString date = row.callDate.value_or(QStringLiteral("—"));
        auto place = places.constFind(date);
        if (place == places.constEnd()) {
            // Stores the index the new day is about to get, so it has to run before the append. An
            // index also stays valid when the list grows and moves its elements, which a pointer
            // would not.
            place = places.insert(date, days.size());
            days.append(OutPerformanceDay{date});
        }
        OutPerformanceDay &day = days[*place];
        day.total += row.totalCalls.value_or(0);
        day.answered += wholeCount(row.answeredCalls);
        day.failed += wholeCount(row.failedCalls);
    }
    // Sorting comes last because it makes the indexes in places stale. Dates are compared as text,
    // which matches calendar order only if they are written year first with padded numbers.
    std::sort(days.begin(), days.end(),
              [](const OutPerformanceDay &a, const OutPerformanceDay &b) { return a.date < b.date; });
    return days;
}

// The answer must be an object and status a boolean, but data of any other kind than an object is
// ignored and leaves the default record.
OutPerformanceResponse OutPerformanceResponse::fromJson(const Json &json) {
    objectValue(json, "answer");
    OutPerformanceResponse response;
    response.status = boolField(json, "status");
    if (const Json *data = json::field(json, "data"); data && data->is_object())
        response.data = OutPerformanceData::fromJson(*data);
    return response;
}

} // namespace performance
