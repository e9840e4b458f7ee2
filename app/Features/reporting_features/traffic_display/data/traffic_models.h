/*
 * Plain value types for the two traffic answers, one family for inbound and one for outbound
 * calls, sharing TrafficFilters. A response holds an optional data block, which holds the same
 * report by month, day and hour beside a summary; fromJson and toJson on the response are the way
 * in and out. Members are optional at each level, so a reader must check for absence on the way
 * down.
 */
#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The call-traffic answers, read strictly: a value of another kind anywhere makes the whole answer unreadable
// (json::JsonError). Absent or null keys stay absent. Whole-number fields take any number and drop its fraction;
// the key spellings ("hourse", "answord", "unans") are the server's own.
namespace traffic {

using Counts = QList<int64_t>;

// Lists that run beside the labels of the enclosing block: position i belongs to label i. Equal
// lengths are not enforced.
struct ChartData {
    std::optional<Counts> answered;
    std::optional<Counts> missed;
    // The screen state compares itself with a defaulted ==, which needs == on the types nested
    // inside it.
    friend bool operator==(const ChartData &, const ChartData &) = default;
};

// readPeriod fills this by position, so reordering the members means reordering that call.
struct PeriodData {
    // Any of the three can name the row; the breakdown takes the first one present, in this order.
    std::optional<QString> month, day, hourse;
    std::optional<int64_t> answord, missed, offered;
    std::optional<QString> rate;
    friend bool operator==(const PeriodData &, const PeriodData &) = default;
};

struct TimeData {
    std::optional<QStringList> labels;
    std::optional<QList<PeriodData>> data;
    std::optional<ChartData> chartData;
    friend bool operator==(const TimeData &, const TimeData &) = default;
};

// Counts for the whole range, independent of the chosen period.
struct Summary {
    std::optional<int64_t> totalAnswered, totalMissed, totalCalls, missedPercentage;
    friend bool operator==(const Summary &, const Summary &) = default;
};

struct TrafficFilters {
    std::optional<QString> daterange;
    friend bool operator==(const TrafficFilters &, const TrafficFilters &) = default;
};

struct TrafficData {
    std::optional<TimeData> months, days, hours;
    std::optional<Summary> summary;
    std::optional<TrafficFilters> filters;
    friend bool operator==(const TrafficData &, const TrafficData &) = default;
};

// A parsed response may still lack its data, so test data before going deeper.
struct TrafficResponse {
    std::optional<bool> status;
    std::optional<TrafficData> data;
    std::optional<QString> message;
    std::optional<QList<Json>> errors;

    static TrafficResponse fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const TrafficResponse &, const TrafficResponse &) = default;
};

struct OutTrafficChartData {
    std::optional<Counts> answered, unanswered, busy, failed;
    friend bool operator==(const OutTrafficChartData &, const OutTrafficChartData &) = default;
};

// Has a label of its own, which the breakdown prefers over month, day and hourse.
struct OutTrafficItem {
    std::optional<QString> month, day, hourse, label;
    std::optional<int64_t> answord, unans, busy, failed, offered;
    std::optional<QString> rate;
    friend bool operator==(const OutTrafficItem &, const OutTrafficItem &) = default;
};

struct OutTrafficPeriod {
    std::optional<QStringList> labels;
    std::optional<QList<OutTrafficItem>> data;
    std::optional<OutTrafficChartData> chartData;
    friend bool operator==(const OutTrafficPeriod &, const OutTrafficPeriod &) = default;
};

struct OutTrafficSummary {
    std::optional<int64_t> totalAnswered, totalUnanswered, totalBusy, totalFailed, totalCalls;
    // A real number, while the inbound missedPercentage is whole.
    std::optional<double> successRate;
    friend bool operator==(const OutTrafficSummary &, const OutTrafficSummary &) = default;
};

struct OutTrafficData {
    std::optional<OutTrafficPeriod> months, days, hours;
    std::optional<OutTrafficSummary> summary;
    std::optional<TrafficFilters> filters;
    friend bool operator==(const OutTrafficData &, const OutTrafficData &) = default;
};

struct OutTrafficResponse {
    std::optional<bool> status;
    std::optional<OutTrafficData> data;
    std::optional<QString> message;
    std::optional<QList<Json>> errors;

    static OutTrafficResponse fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const OutTrafficResponse &, const OutTrafficResponse &) = default;
};

} // namespace traffic
