/*
 * Value types for the older attendance answer, each with a fromJson and a toJson and compared
 * field by field. AttendanceResponse holds the rows and the applied Filters; AttendanceFilter
 * stands apart as the user's own choice, which AttendanceService restores from preferences and
 * applies to the rows.
 */
#pragma once

#include "core/utils/json_utils.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The older attendance answer: raw event rows with the filters the server applied. Readers throw
// json::JsonError on a value of the wrong kind.
namespace attendance {

// The dates are moments, stored as milliseconds. AttendanceService::applyFilters tests rows
// against the dates and the status only.
struct AttendanceFilter {
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<QString> status;
    std::optional<QString> dateRange;
    std::optional<QString> userExt;
    std::optional<QString> groupExt;

    bool isSet() const;
    static AttendanceFilter fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const AttendanceFilter &, const AttendanceFilter &) = default;
};

struct AttendanceData {
    std::optional<int64_t> id;
    std::optional<int64_t> agentId;
    // Kept as the text received; it is parsed only when a date filter is applied, and a row whose
    // time does not read is then left out.
    std::optional<QString> eventTime;
    std::optional<QString> status;
    std::optional<QString> pauseReason;
    std::optional<QString> agentName;
    std::optional<QString> agentEmail;
    std::optional<QString> duration;

    static AttendanceData fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const AttendanceData &, const AttendanceData &) = default;
};

struct Filters {
    std::optional<QString> from;
    std::optional<QString> to;
    // JSON null when the answer had no such key.
    Json userExt;
    Json userDetails;
    Json groupExt;
    Json groupDetails;

    static Filters fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const Filters &, const Filters &) = default;
};

struct AttendanceResponse {
    std::optional<bool> success;
    // Unset when the answer held no list, empty when the list had no usable row.
    std::optional<QList<AttendanceData>> data;
    std::optional<Filters> filters;
    std::optional<QString> message;

    static AttendanceResponse fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const AttendanceResponse &, const AttendanceResponse &) = default;
};

} // namespace attendance
