/*
 * Turns the dashboard's JSON into typed records and back. DashboardResponse::fromJson() is the
 * outermost step; Fields builds nested records by calling their own fromJson(), so a member of the
 * wrong type deep inside throws JsonError and fails the whole read. The agents and paused_agents
 * members are more lenient about their outer shape. Absent and null members mostly become an empty
 * optional, and Writer puts null back under the same keys, so what toJson() gives can be read
 * again by fromJson().
 */
#include "Features/dashboard_feature/data/dashboard_response.h"

#include <cmath>
#include <limits>
#include <string>

namespace dashboard {

namespace strict {

[[noreturn]] void refuse(std::string_view key, const char *expected) {
    throw json::JsonError("\"" + std::string(key) + "\" is not " + expected);
}

// The members of one JSON object, read by type word; a member of another type throws.
class Fields {
public:
    // Keeps a reference to the object, so a Fields must not outlive it; the fromJson() methods use
    // it as a local. The check here lets the readers below assume an object.
    explicit Fields(const Json &object) : object_(object) {
        if (!object.is_object())
            throw json::JsonError("a record is not a JSON object");
    }

    // Folds null into absent, so the readers below need not tell them apart. The pointer leads
    // into the object and is not a copy.
    const Json *present(std::string_view key) const {
        const Json *value = json::field(object_, key);
        return value && !value->is_null() ? value : nullptr;
    }
    Text text(std::string_view key) const {
        const Json *value = present(key);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            refuse(key, "text");
        return QString::fromStdString(value->get<std::string>());
    }
    // Accepts whole numbers and fractions, but not digits in quotes. The library counts unsigned
    // values as integers too, which is why the first branch excludes them: -3 is read there, while
    // a parsed 12 is stored as unsigned and takes the second branch.
    Integer integer(std::string_view key) const {
        const Json *value = present(key);
        if (!value)
            return std::nullopt;
        if (value->is_number_integer() && !value->is_number_unsigned())
            return value->get<int64_t>();
        if (value->is_number_unsigned()) {
            const auto number = value->get<uint64_t>();
            // The cast would turn a value above 9223372036854775807 into a negative one, so it is
            // refused first.
            if (number > uint64_t(std::numeric_limits<int64_t>::max()))
                refuse(key, "an integer in range");
            return int64_t(number);
        }
        if (!value->is_number_float())
            refuse(key, "a number");
        // Cut towards zero: 12.9 gives 12 and -0.5 gives 0. Range and finiteness are tested before
        // the cast further down, because converting a double that does not fit is undefined
        // behaviour.
        const double truncated = std::trunc(value->get<double>());
        // 2^63 itself does not fit; every double below it that passes does.
        if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
            refuse(key, "an integer in range");
        return int64_t(truncated);
    }
    std::optional<bool> boolean(std::string_view key) const {
        const Json *value = present(key);
        if (!value)
            return std::nullopt;
        if (!value->is_boolean())
            refuse(key, "a boolean");
        return value->get<bool>();
    }
    AnyValue list(std::string_view key) const {
        const Json *value = present(key);
        if (value && !value->is_array())
            refuse(key, "a list");
        return value ? AnyValue(*value) : std::nullopt;
    }
    AnyValue any(std::string_view key) const {
        const Json *value = present(key);
        return value ? AnyValue(*value) : std::nullopt;
    }
    // The object test comes before R::fromJson() so that the error names this key; the constructor
    // of Fields would throw a message without it.
    template <typename R>
    std::optional<R> record(std::string_view key) const {
        const Json *value = present(key);
        if (!value)
            return std::nullopt;
        if (!value->is_object())
            refuse(key, "an object");
        return R::fromJson(*value);
    }
    // An absent list gives nullopt and an empty one an empty vector, a difference Writer preserves
    // as null and [].
    template <typename R>
    std::optional<std::vector<R>> records(std::string_view key) const {
        const Json *value = present(key);
        if (!value)
            return std::nullopt;
        return recordsOf<R>(*value, key);
    }

    // One element that is not an object refuses the whole list, with no partial result. Static, so
    // that parsePausedAgents() can use it on a value it has already looked up.
    template <typename R>
    static std::vector<R> recordsOf(const Json &value, std::string_view key) {
        if (!value.is_array())
            refuse(key, "a list");
        std::vector<R> out;
        out.reserve(value.size());
        for (const Json &element : value) {
            if (!element.is_object())
                refuse(key, "a list of objects");
            out.push_back(R::fromJson(element));
        }
        return out;
    }

private:
    const Json &object_;
};

// toJson: every key written, null for an absent member.
class Writer {
public:
    Writer &put(const char *key, const Text &value) {
        object_[key] = json::textOrNull(value);
        return *this;
    }
    Writer &put(const char *key, const Integer &value) {
        object_[key] = value ? Json(*value) : Json();
        return *this;
    }
    Writer &put(const char *key, const std::optional<bool> &value) {
        object_[key] = value ? Json(*value) : Json();
        return *this;
    }
    Writer &put(const char *key, const AnyValue &value) {
        object_[key] = value.value_or(Json());
        return *this;
    }
    // Serves optional records. The plain overloads above win for text, integers, booleans and raw
    // JSON, because a non-template is preferred on an equal match; without them this one would
    // look for toJson() on those types.
    template <typename R>
    Writer &put(const char *key, const std::optional<R> &value) {
        object_[key] = value ? value->toJson() : Json();
        return *this;
    }
    template <typename R>
    Writer &put(const char *key, const std::optional<std::vector<R>> &value) {
        object_[key] = value ? listJson(*value) : Json();
        return *this;
    }
    template <typename R>
    static Json listJson(const std::vector<R> &values) {
        // Starts as an array, since a default Json is null and an empty vector has to come out as
        // [].
        Json out = Json::array();
        for (const R &value : values)
            out.push_back(value.toJson());
        return out;
    }
    // Moves the object out of the writer, so it belongs at the end of a chain.
    Json take() { return std::move(object_); }

private:
    Json object_ = Json::object();
};

} // namespace strict

using strict::Fields;
using strict::Writer;

// Values are matched to members by position, here and in the other fromJson() methods that return
// a braced list, so the order has to follow the declaration. Seven texts in a row would compile in
// any order and end up swapped.
ChannelInfo ChannelInfo::fromJson(const Json &json) {
    const Fields f(json);
    return {f.text("context"),     f.text("extension"),  f.text("duration"), f.text("status"),
            f.text("CallerIDNum"), f.text("lineNumber"), f.text("direction")};
}

Json ChannelInfo::toJson() const {
    return Writer()
        .put("context", context)
        .put("extension", extension)
        .put("duration", duration)
        .put("status", status)
        .put("CallerIDNum", callerIdNum)
        .put("lineNumber", lineNumber)
        .put("direction", direction)
        .take();
}

Channels Channels::fromJson(const Json &json) {
    const Fields f(json);
    return {f.integer("count_active_inbound"), f.integer("count_active_outbound"), f.integer("count_agents_on_call"),
            f.integer("count_waiting"), f.records<ChannelInfo>("channels")};
}

Json Channels::toJson() const {
    return Writer()
        .put("count_active_inbound", countActiveInbound)
        .put("count_active_outbound", countActiveOutbound)
        .put("count_agents_on_call", countAgentsOnCall)
        .put("count_waiting", countWaiting)
        .put("channels", channels)
        .take();
}

Contact Contact::fromJson(const Json &json) {
    const Fields f(json);
    return {f.text("extension"), f.text("ip_address"), f.text("user_agent"), f.text("status"), f.integer("latency")};
}

Json Contact::toJson() const {
    return Writer()
        .put("extension", extension)
        .put("ip_address", ipAddress)
        .put("user_agent", userAgent)
        .put("status", status)
        .put("latency", latency)
        .take();
}

// The first six figures are integers and the last five are text. A bare 5 under answered_calls
// throws, while "5" is accepted.
Queue Queue::fromJson(const Json &json) {
    const Fields f(json);
    return {f.integer("calls_waiting"),
            f.integer("active_calls"),
            f.integer("acd_calls"),
            f.integer("aht"),
            f.integer("ringtime"),
            f.integer("queue_id"),
            f.text("oldest_call_waiting_time"),
            f.text("calls_within_sl"),
            f.text("service_level"),
            f.text("abandoned_calls"),
            f.text("answered_calls")};
}

Json Queue::toJson() const {
    return Writer()
        .put("calls_waiting", callsWaiting)
        .put("active_calls", activeCalls)
        .put("acd_calls", acdCalls)
        .put("aht", aht)
        .put("ringtime", ringtime)
        .put("queue_id", queueId)
        .put("oldest_call_waiting_time", oldestCallWaitingTime)
        .put("calls_within_sl", callsWithinSl)
        .put("service_level", serviceLevel)
        .put("abandoned_calls", abandonedCalls)
        .put("answered_calls", answeredCalls)
        .take();
}

PausedAgent PausedAgent::fromJson(const Json &json) {
    const Fields f(json);
    return {f.text("status"),      f.text("extension"), f.text("in_call"),   f.text("last_call"),
            f.text("calls_taken"), f.text("paused"),    f.text("LastPause"), f.text("PausedReason")};
}

Json PausedAgent::toJson() const {
    return Writer()
        .put("status", status)
        .put("extension", extension)
        .put("in_call", inCall)
        .put("last_call", lastCall)
        .put("calls_taken", callsTaken)
        .put("paused", paused)
        .put("LastPause", lastPause)
        .put("PausedReason", pausedReason)
        .take();
}

namespace {

// Kept as received, so the same only in the same JSON type (12 and 12.0 show differently); a list or an object
// by its text, where numbers inside keep their type too.
bool sameAsReceived(const AnyValue &a, const AnyValue &b) {
    if (!a || !b)
        return a.has_value() == b.has_value();
    // Needed because the library's own == compares numbers by value, which would make 12 and 12.0
    // equal.
    if (a->type() != b->type())
        return false;
    // The plain == would apply that numeric rule inside lists and objects as well; as text, [1]
    // and [1.0] differ.
    if (a->is_structured())
        return a->dump() == b->dump();
    return *a == *b;
}

} // namespace

bool operator==(const AgentStatus &a, const AgentStatus &b) {
    return a.status == b.status && sameAsReceived(a.time, b.time);
}

// The two status optionals compare through the AgentStatus operator above, so the time inside them
// follows the same rule.
bool operator==(const Agent &a, const Agent &b) {
    return a.agentName == b.agentName && a.extension == b.extension && sameAsReceived(a.acdCalls, b.acdCalls) &&
           sameAsReceived(a.abanCalls, b.abanCalls) && a.status == b.status && sameAsReceived(a.time, b.time) &&
           a.queueId == b.queueId;
}

AgentStatus AgentStatus::fromJson(const Json &json) {
    const Fields f(json);
    return {f.text("status"), f.any("time")};
}

Json AgentStatus::toJson() const { return Writer().put("status", status).put("time", time).take(); }

// acd_calls, aban_calls and time are kept in whatever type arrives, so their type cannot make the
// read fail. queue_id is text here but an integer in Queue, so the two need converting before they
// can be matched.
Agent Agent::fromJson(const Json &json) {
    const Fields f(json);
    return {f.text("agent_name"),
            f.text("extension"),
            f.any("acd_calls"),
            f.any("aban_calls"),
            f.record<AgentStatus>("status"),
            f.any("time"),
            f.text("queue_id")};
}

Json Agent::toJson() const {
    return Writer()
        .put("agent_name", agentName)
        .put("extension", extension)
        .put("acd_calls", acdCalls)
        .put("aban_calls", abanCalls)
        .put("status", status)
        .put("time", time)
        .put("queue_id", queueId)
        .take();
}

// Lenient where the other records throw: a value that is not an object, such as [], gives no
// agents, and entries that are not objects are skipped. An entry that is an object is still read
// strictly, so a number under its extension throws.
Agents Agents::fromJson(const Json &json) {
    Agents agents;
    if (!json.is_object())
        return agents;
    agents.entries.reserve(json.size());
    for (const auto &[key, value] : json.items()) {
        if (value.is_object())
            agents.entries.emplace_back(QString::fromStdString(key), Agent::fromJson(value));
    }
    return agents;
}

// If entries holds a key twice, the later agent overwrites the earlier. No entries gives {}, even
// where a list was read.
Json Agents::toJson() const {
    Json out = Json::object();
    for (const auto &[key, agent] : entries)
        out[key.toStdString()] = agent.toJson();
    return out;
}

OfferedCompletedMissed OfferedCompletedMissed::fromJson(const Json &json) {
    const Fields f(json);
    std::optional<Agents> agents;
    // Goes through present() because record() would refuse a non-object before Agents::fromJson()
    // could accept it. Absent or null leaves the optional empty, while [] gives an Agents without
    // entries.
    if (const Json *value = f.present("agents"))
        agents = Agents::fromJson(*value);
    return {f.records<Queue>("queues"), std::move(agents), f.integer("queues_count")};
}

Json OfferedCompletedMissed::toJson() const {
    return Writer().put("queues", queues).put("agents", agents).put("queues_count", queuesCount).take();
}

// The totals are integers and the two averages are text, so an average sent as a number throws.
Report Report::fromJson(const Json &json) {
    const Fields f(json);
    return {f.integer("overall_total_calls"), f.integer("overall_answered_calls"), f.integer("overall_missed_calls"),
            f.integer("overall_ring_time"),   f.integer("overall_talk_time"),      f.text("average_ring_time"),
            f.text("average_talk_time")};
}

Json Report::toJson() const {
    return Writer()
        .put("overall_total_calls", overallTotalCalls)
        .put("overall_answered_calls", overallAnsweredCalls)
        .put("overall_missed_calls", overallMissedCalls)
        .put("overall_ring_time", overallRingTime)
        .put("overall_talk_time", overallTalkTime)
        .put("average_ring_time", averageRingTime)
        .put("average_talk_time", averageTalkTime)
        .take();
}

OutPerformanceTotal OutPerformanceTotal::fromJson(const Json &json) {
    const Fields f(json);
    return {f.integer("total_calls"), f.text("answered_calls"), f.text("no_answered_calls"), f.text("average_billsec")};
}

Json OutPerformanceTotal::toJson() const {
    return Writer()
        .put("total_calls", totalCalls)
        .put("answered_calls", answeredCalls)
        .put("no_answered_calls", noAnsweredCalls)
        .put("average_billsec", averageBillsec)
        .take();
}

// Accepts two shapes: true or false is kept as a bool, and a list becomes PausedAgent records.
// Null, an absent member, a number, text or an object ends as false and does not throw. The
// elements of a list are read strictly.
PausedAgents DashboardData::parsePausedAgents(const Json *value) {
    if (value && value->is_boolean())
        return value->get<bool>();
    if (value && value->is_array())
        return Fields::recordsOf<PausedAgent>(*value, "paused_agents");
    return false;
}

DashboardData DashboardData::fromJson(const Json &json) {
    const Fields f(json);
    return {f.record<Channels>("channels"),
            f.records<Contact>("contacts"),
            f.record<OfferedCompletedMissed>("offered_completed_missed"),
            parsePausedAgents(f.present("paused_agents")),
            f.integer("total_agents"),
            f.record<Report>("report"),
            f.record<OutPerformanceTotal>("out_performance_total")};
}

Json DashboardData::toJson() const {
    // paused_agents holds one of two types and has no put() overload, so its JSON is made first
    // and assigned after take(). It comes out as a bool or a list, not as null.
    Json paused = std::holds_alternative<bool>(pausedAgents)
                      ? Json(std::get<bool>(pausedAgents))
                      : Writer::listJson(std::get<std::vector<PausedAgent>>(pausedAgents));
    Json out = Writer()
                   .put("channels", channels)
                   .put("contacts", contacts)
                   .put("offered_completed_missed", offeredCompletedMissed)
                   .take();
    out["paused_agents"] = std::move(paused);
    // The writer's chain ended with take(), so these lines follow its null-for-absent rule by
    // hand.
    out["total_agents"] = totalAgents ? Json(*totalAgents) : Json();
    out["report"] = report ? report->toJson() : Json();
    out["out_performance_total"] = outPerformanceTotal ? outPerformanceTotal->toJson() : Json();
    return out;
}

// errors stays raw JSON, checked just for being a list. Since data may be absent, a response with
// nothing but status and message is still read.
DashboardResponse DashboardResponse::fromJson(const Json &json) {
    const Fields f(json);
    return {f.boolean("status"), f.record<DashboardData>("data"), f.text("message"), f.list("errors")};
}

Json DashboardResponse::toJson() const {
    return Writer().put("status", status).put("data", data).put("message", message).put("errors", errors).take();
}

} // namespace dashboard
