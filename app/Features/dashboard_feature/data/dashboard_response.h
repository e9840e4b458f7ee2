#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The answer of GET "/ccDashboard". Every member may be absent (a missing key and null alike). Reading is
// strict: a value of the wrong JSON type anywhere throws json::JsonError, so the whole answer is refused
// rather than shown half-read. Integers accept any number and keep its integer part (7.9 → 7).
namespace dashboard {

using Text = std::optional<QString>;
using Integer = std::optional<int64_t>;
using AnyValue = std::optional<Json>; // kept as received: number, text, object …

// One live channel.
struct ChannelInfo {
    Text context;
    Text extension; // the agent's extension on the channel
    Text duration;
    Text status;      // "up", "ringing", "ring" in any letter case
    Text callerIdNum; // the other party's number
    Text lineNumber;
    Text direction; // "inbound" in any letter case, or anything else

    friend bool operator==(const ChannelInfo &, const ChannelInfo &) = default;
    static ChannelInfo fromJson(const Json &json);
    Json toJson() const;
};

struct Channels {
    Integer countActiveInbound;
    Integer countActiveOutbound;
    Integer countAgentsOnCall;
    Integer countWaiting;
    std::optional<std::vector<ChannelInfo>> channels;

    static Channels fromJson(const Json &json);
    Json toJson() const;
};

// A registered endpoint.
struct Contact {
    Text extension;
    Text ipAddress;
    Text userAgent;
    Text status;
    Integer latency;

    static Contact fromJson(const Json &json);
    Json toJson() const;
};

struct Queue {
    Integer callsWaiting;
    Integer activeCalls;
    Integer acdCalls;
    Integer aht;
    Integer ringtime;
    Integer queueId;
    Text oldestCallWaitingTime;
    Text callsWithinSl;
    Text serviceLevel;
    Text abandonedCalls;
    Text answeredCalls;

    static Queue fromJson(const Json &json);
    Json toJson() const;
};

struct PausedAgent {
    Text status;
    Text extension;
    Text inCall;
    Text lastCall;
    Text callsTaken;
    Text paused;
    Text lastPause;
    Text pausedReason;

    static PausedAgent fromJson(const Json &json);
    Json toJson() const;
};

struct AgentStatus {
    Text status; // the agent's state word: "avail", "offline", "busy", "paused" …
    AnyValue time;

    // Values kept as received are the same only in the same JSON type: 12 and 12.0 show differently.
    friend bool operator==(const AgentStatus &, const AgentStatus &);
    static AgentStatus fromJson(const Json &json);
    Json toJson() const;
};

struct Agent {
    Text agentName;
    Text extension;
    AnyValue acdCalls;
    AnyValue abanCalls;
    std::optional<AgentStatus> status;
    AnyValue time;
    Text queueId;

    friend bool operator==(const Agent &, const Agent &);
    static Agent fromJson(const Json &json);
    Json toJson() const;
};

// The agent table in the order of the JSON object, keyed by member name. Only members whose value is an
// object are agents; an array or any other value gives an empty table.
struct Agents {
    std::vector<std::pair<QString, Agent>> entries;

    static Agents fromJson(const Json &json);
    Json toJson() const;
};

struct OfferedCompletedMissed {
    std::optional<std::vector<Queue>> queues;
    std::optional<Agents> agents;
    Integer queuesCount;

    static OfferedCompletedMissed fromJson(const Json &json);
    Json toJson() const;
};

struct Report {
    Integer overallTotalCalls;
    Integer overallAnsweredCalls;
    Integer overallMissedCalls;
    Integer overallRingTime;
    Integer overallTalkTime;
    Text averageRingTime;
    Text averageTalkTime;

    static Report fromJson(const Json &json);
    Json toJson() const;
};

struct OutPerformanceTotal {
    Integer totalCalls;
    Text answeredCalls;
    Text noAnsweredCalls;
    Text averageBillsec;

    static OutPerformanceTotal fromJson(const Json &json);
    Json toJson() const;
};

// "paused_agents": a boolean as sent, or the list of paused agents.
using PausedAgents = std::variant<bool, std::vector<PausedAgent>>;

struct DashboardData {
    std::optional<Channels> channels;
    std::optional<std::vector<Contact>> contacts;
    std::optional<OfferedCompletedMissed> offeredCompletedMissed;
    PausedAgents pausedAgents = false;
    Integer totalAgents;
    std::optional<Report> report;
    std::optional<OutPerformanceTotal> outPerformanceTotal;

    static DashboardData fromJson(const Json &json);
    // true stays true, an array of objects becomes paused agents, anything else (a missing key too) false.
    static PausedAgents parsePausedAgents(const Json *value);
    Json toJson() const;
};

struct DashboardResponse {
    std::optional<bool> status;
    std::optional<DashboardData> data;
    Text message;
    AnyValue errors; // a list

    static DashboardResponse fromJson(const Json &json);
    Json toJson() const;
};

} // namespace dashboard
