#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// The inbound and outbound performance answers. The server answers each report in an older shape (one
// nested report object) and a newer one (separate sections); both read into these records. Readers throw
// json::JsonError when a typed field holds a value of another kind; the lenient places never throw.
namespace performance {

using OptInt = std::optional<int64_t>;
using OptText = std::optional<QString>;

// Keys in first-arrival order; a repeated key replaces the value in the earlier position.
template <typename T>
class OrderedMap {
public:
    void put(const QString &key, T value) {
        for (auto &entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.append({key, std::move(value)});
    }
    const T *find(const QString &key) const {
        for (const auto &entry : entries_)
            if (entry.first == key)
                return &entry.second;
        return nullptr;
    }
    const QList<std::pair<QString, T>> &entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    friend bool operator==(const OrderedMap &, const OrderedMap &) = default;

private:
    QList<std::pair<QString, T>> entries_;
};

struct Agent {
    OptInt agentCalls;
    OptInt agentRingTime; // seconds
    OptInt agentTalkTime; // seconds
    OptInt agentHangup;
    OptInt customerHangup;

    static Agent fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const Agent &, const Agent &) = default;
};

struct ServiceLevel {
    // "0_to_5" … "41_to_up", answered within that many seconds.
    static const std::array<const char *, 9> keys;
    std::array<OptInt, 9> counts;

    static ServiceLevel fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const ServiceLevel &, const ServiceLevel &) = default;
};

struct QueueResult {
    OptInt overallTotalCallsForQueue;
    OptInt overallAnsweredCallsForQueue;
    OptInt overallDroppedCallsForQueue;
    OptInt overallFailoverCallsForQueue;
    OptInt overallRingTimeForQueue;
    OptText overallTalkTimeForQueue;
    OptText averageRingTimeForQueue;
    OptText averageCallTimeForQueue;
    OptText queueExt;
    OptText queueName;

    static QueueResult fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const QueueResult &, const QueueResult &) = default;
};

struct Report {
    OptInt overallTotalCalls;
    OptInt overallAnsweredCalls;
    OptInt overallDroppedCalls;
    OptInt overallFailoverCalls;
    OptInt overallRingTime;
    OptText overallTalkTime;
    OptText averageRingTime;
    OptText averageCallTime;
    std::optional<ServiceLevel> serviceLevel;
    std::optional<OrderedMap<Agent>> agents;
    std::optional<QList<QueueResult>> resultsForQueues;

    static Report fromJson(const Json &json);
    // The newer shape: the agents and queues lists and the summary object (each may be missing).
    static Report fromApiSections(const Json *agents, const Json *queues, const Json *summary);
    Json toJson() const;
    friend bool operator==(const Report &, const Report &) = default;
};

struct Options {
    std::optional<OrderedMap<QString>> agents; // id to name
    std::optional<OrderedMap<QString>> groups; // id to name

    static Options fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const Options &, const Options &) = default;
};

struct PerformanceFilters {
    OptText daterange;
    Json groupExt; // as the server echoed it; null when absent
    Json userExt;

    static PerformanceFilters fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const PerformanceFilters &, const PerformanceFilters &) = default;
};

struct MissedCall {
    OptText inboundTotal;
    OptText inboundCompleted;
    OptText inboundNoanswer;
    OptText inboundRejected;
    OptText inboundDuration;
    OptText outbound;
    OptText outboundDuration;

    static MissedCall fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const MissedCall &, const MissedCall &) = default;
};

struct PerformanceData {
    std::optional<Report> report;
    std::optional<OrderedMap<MissedCall>> missedCalls;
    std::optional<PerformanceFilters> filters;
    std::optional<Options> options;

    static PerformanceData fromJson(const Json &json);
    // Always the older shape.
    Json toJson() const;
    friend bool operator==(const PerformanceData &, const PerformanceData &) = default;
};

struct PerformanceResponse {
    std::optional<bool> status;
    std::optional<PerformanceData> data;
    OptText message;
    std::optional<Json> errors; // a list, elements as they came

    static PerformanceResponse fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const PerformanceResponse &, const PerformanceResponse &) = default;
};

// Outbound counters and durations keep the text form of whatever the server sent (7, 7.0, "00:01:10").
struct OutPerformanceTotal {
    OptInt agentCount;
    OptInt totalCalls;
    OptText answeredCalls;
    OptText noAnswerCalls;
    OptText failedCalls;
    OptText busyCalls;
    OptText avgDuration;
    OptText totalTalkTime;
    OptText avgTalkTime;

    static OutPerformanceTotal fromJson(const Json &json);    // older "performance_total"
    static OutPerformanceTotal fromSummary(const Json &json); // newer "summary"
    friend bool operator==(const OutPerformanceTotal &, const OutPerformanceTotal &) = default;
};

struct OutPerformanceDatum {
    OptText agentExt;
    OptText agentName;
    OptText callDate; // older shape only
    OptInt totalCalls;
    OptText answeredCalls;
    OptText noAnswerCalls;
    OptText failedCalls;
    OptText busyCalls;
    OptText avgDuration;
    OptText totalTalkTime;
    OptText avgTalkTime;

    static OutPerformanceDatum fromJson(const Json &json);     // older "performance_data" row
    static OutPerformanceDatum fromAgentRow(const Json &json); // newer "by_agent" row
    friend bool operator==(const OutPerformanceDatum &, const OutPerformanceDatum &) = default;
};

struct OutPerformanceDateRow {
    OptText callDate;
    OptText agentName;
    OptInt totalCalls;
    OptText answeredCalls;
    OptText failedCalls;

    static OutPerformanceDateRow fromJson(const Json &json);
    friend bool operator==(const OutPerformanceDateRow &, const OutPerformanceDateRow &) = default;
};

// The date rows of one call date summed: calls, and the answered and failed counts read as whole numbers.
struct OutPerformanceDay {
    QString date; // "—" for rows without one
    int64_t total = 0;
    int64_t answered = 0;
    int64_t failed = 0;
    friend bool operator==(const OutPerformanceDay &, const OutPerformanceDay &) = default;
};

// A count the server sends as text, read as a whole number ("12", " 7 "); 0 when absent or not one ("5.0").
int64_t wholeCount(const OptText &text);
// The date rows summed per call date, in ascending order of the date text.
QList<OutPerformanceDay> daysOf(const QList<OutPerformanceDateRow> &rows);

struct OutPerformanceData {
    std::optional<QList<OutPerformanceDatum>> agentRows;
    std::optional<OutPerformanceTotal> totals;
    QList<OutPerformanceDateRow> dateRows; // empty in the older shape
    // dateRows per day, summed as they are read (on a worker), so a page never walks every row.
    QList<OutPerformanceDay> days;

    static OutPerformanceData fromJson(const Json &json);
    friend bool operator==(const OutPerformanceData &, const OutPerformanceData &) = default;
};

struct OutPerformanceResponse {
    std::optional<bool> status;
    std::optional<OutPerformanceData> data;

    static OutPerformanceResponse fromJson(const Json &json);
    friend bool operator==(const OutPerformanceResponse &, const OutPerformanceResponse &) = default;
};

// Seconds of "HH:MM:SS", "MM:SS" or a bare number (the first part of anything else); none when unreadable.
OptInt hmsToSeconds(const OptText &text);
// A lenient whole number: a number (cut toward zero) or a numeric text such as "12" or "5.0"; none otherwise.
OptInt toInt(const Json *value);

} // namespace performance
