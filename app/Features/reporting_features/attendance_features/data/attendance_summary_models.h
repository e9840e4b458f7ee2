#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The attendance report as the page reads it: per-agent totals, the filter choices offered beside them, and one
// page of the event log. Durations are whole seconds. Readers throw json::JsonError on a value of the wrong kind.
namespace attendance {

struct AgentAttendanceSummary {
    QString name;
    QString email;
    int64_t offline = 0; // "logged_in_time": the report labels it Offline
    int64_t pause = 0;
    int64_t reachable = 0;
    int64_t total = 0;

    // The time the agent was tracked: offline + reachable + pause, else the total.
    int64_t trackedSeconds() const;
    // Reachable share of the tracked time, 0 to 1.
    double productivity() const;
    static AgentAttendanceSummary fromJson(const Json &json);
    friend bool operator==(const AgentAttendanceSummary &, const AgentAttendanceSummary &) = default;
};

struct AttendanceAgent {
    int64_t id = 0;
    QString name;
    QString email;
    friend bool operator==(const AttendanceAgent &, const AttendanceAgent &) = default;
};

struct AttendanceGroup {
    int64_t id = 0;
    QString name;
    friend bool operator==(const AttendanceGroup &, const AttendanceGroup &) = default;
};

struct AttendanceEventLog {
    QString eventTime;
    QString agentName;
    QString status;
    std::optional<QString> pauseReason;
    std::optional<QString> duration;

    static AttendanceEventLog fromJson(const Json &json);
    friend bool operator==(const AttendanceEventLog &, const AttendanceEventLog &) = default;
};

struct AttendanceLogsPage {
    QList<AttendanceEventLog> items;
    int64_t total = 0;
    int64_t currentPage = 1;
    int64_t lastPage = 1;

    // The page found two or three levels down in the answer; any other shape is the empty page.
    static AttendanceLogsPage fromResponse(const Json &json);
    friend bool operator==(const AttendanceLogsPage &, const AttendanceLogsPage &) = default;
};

inline const AttendanceLogsPage emptyLogsPage{};

// "H:M" or "H:M:S" in seconds; anything else is 0, a part that is not a number counts 0.
int64_t parseHms(const Json *value);
// Tracked seconds of a set of totals and the reachable share of it, as both the rows and the page sum them.
int64_t trackedOf(int64_t offline, int64_t reachable, int64_t pause, int64_t total);
double shareOf(int64_t part, int64_t tracked);

QList<AgentAttendanceSummary> parseSummaryResponse(const Json &json);
QList<AttendanceAgent> parseSummaryAgentOptions(const Json &json);
QList<AttendanceGroup> parseSummaryGroupOptions(const Json &json);

} // namespace attendance
