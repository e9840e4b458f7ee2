/*
 * Reads the attendance report's JSON into per-agent totals, sorted filter choices and a page of
 * the event log, and does the arithmetic on the totals. The parsers first probe for the level that
 * holds the data; a level that is missing mostly yields an empty result, while a wrong kind in a
 * checked field throws json::JsonError. Durations pass through parseHms into seconds, and
 * trackedOf and shareOf then derive the tracked time and the reachable share from them.
 */
#include "Features/reporting_features/attendance_features/data/attendance_summary_models.h"
#include "core/utils/whole_number.h"

#include <algorithm>
#include <cmath>

namespace attendance {
namespace {

const Json *presentMember(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<QString> optionalEventText(const Json &object, const char *key) {
    const Json *value = presentMember(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw json::JsonError(std::string("attendance field is not a text: ") + key);
    return QString::fromStdString(value->get<std::string>());
}

// Only a missing or null field gives nullopt, so a caller's default never hides a bad value: text
// and numbers that wholeNumber rejects throw.
std::optional<int64_t> pageNumber(const Json &object, const char *key) {
    const Json *value = presentMember(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw json::JsonError(std::string("attendance page field is not a number: ") + key);
    const std::optional<int64_t> page = json::wholeNumber(*value);
    if (!page)
        throw json::JsonError(std::string("attendance page field is out of range: ") + key);
    return page;
}

// A value of another kind is treated like a missing one, which lets callers probe for a shape
// without an exception.
const Json *objectAt(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && value->is_object() ? value : nullptr;
}

// The choices are the members of data.options.<kind>, with the id as key and the name as value:
// {"7": "Ann"} gives id 7, name Ann. If a level is missing the list is empty. Choice needs an id
// and a name; other fields, such as an agent's email, keep their defaults.
template <typename Choice>
QList<Choice> optionChoices(const Json &answer, const char *kind) {
    const Json *data = objectAt(answer, "data");
    const Json *options = data ? objectAt(*data, "options") : nullptr;
    const Json *entries = options ? objectAt(*options, kind) : nullptr;
    QList<Choice> choices;
    if (!entries)
        return choices;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        bool whole = false;
        const int64_t id = QString::fromStdString(it.key()).toLongLong(&whole);
        // A key that is not a whole number cannot be an id, so the entry is left out.
        if (!whole)
            continue;
        Choice choice;
        choice.id = id;
        choice.name = json::text(it.value());
        choices << choice;
    }
    // Sorted without regard to case; names that differ only in case keep the order in which they
    // were read.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice &a, const Choice &b) { return a.name.toLower() < b.name.toLower(); });
    return choices;
}

} // namespace

// The parts win over the reported total: 600, 1200 and 200 give 2000 whatever the total says. Only
// when they add up to nothing is the total used, and a negative one becomes 0.
int64_t trackedOf(int64_t offline, int64_t reachable, int64_t pause, int64_t total) {
    const int64_t sum = offline + reachable + pause;
    if (sum > 0)
        return sum;
    return total >= 1 ? total : 0;
}

// The guard avoids a division by zero, and the clamp holds the result to 1 when the part exceeds
// the tracked time. 1200 of 2000 gives 0.6.
double shareOf(int64_t part, int64_t tracked) {
    if (tracked < 1)
        return 0;
    return std::clamp(double(part) / double(tracked), 0.0, 1.0);
}

int64_t AgentAttendanceSummary::trackedSeconds() const { return trackedOf(offline, reachable, pause, total); }

// When the tracked time comes from the total because all parts are zero, the share is 0.
double AgentAttendanceSummary::productivity() const { return shareOf(reachable, trackedSeconds()); }

// The first part is always hours: "1:02:03" is 3600 + 120 + 3 = 3723 and "1:30" is 5400, not 90.
// Text without a colon, such as "45", gives 0.
int64_t parseHms(const Json *value) {
    if (!value || value->is_null())
        return 0;
    const QString text = json::text(*value).trimmed();
    const QStringList parts = text.split(QLatin1Char(':'));
    if (text.isEmpty() || parts.size() < 2)
        return 0;
    // Covers the missing seconds of "H:M"; toLongLong itself returns 0 for a part that does not
    // read. Parts are not held below 60, so "0:90" is 5400, and a fourth part is ignored.
    auto part = [&parts](int index) { return index < parts.size() ? parts[index].toLongLong() : 0; };
    return part(0) * 3600 + part(1) * 60 + part(2);
}

AgentAttendanceSummary AgentAttendanceSummary::fromJson(const Json &json) {
    AgentAttendanceSummary row;
    row.name = optionalEventText(json, "name").value_or(QString());
    row.email = optionalEventText(json, "email").value_or(QString());
    row.offline = parseHms(json::field(json, "logged_in_time"));
    row.pause = parseHms(json::field(json, "pause_time"));
    row.reachable = parseHms(json::field(json, "reachable_time"));
    row.total = parseHms(json::field(json, "total_time"));
    return row;
}

AttendanceEventLog AttendanceEventLog::fromJson(const Json &json) {
    return AttendanceEventLog{optionalEventText(json, "event_time").value_or(QString()),
                              optionalEventText(json, "agent_name").value_or(QString()),
                              optionalEventText(json, "status").value_or(QString()),
                              optionalEventText(json, "pause_reason"), optionalEventText(json, "duration")};
}

AttendanceLogsPage AttendanceLogsPage::fromResponse(const Json &json) {
    const Json *outer = objectAt(json, "data");
    const Json *page = nullptr;
    if (outer) {
        // The page is the object whose own "data" is the event list, either data.data or data
        // itself. Both cannot match at once, as data.data is then either an object or a list.
        const Json *inner = objectAt(*outer, "data");
        const Json *innerList = inner ? json::field(*inner, "data") : nullptr;
        const Json *outerList = json::field(*outer, "data");
        if (innerList && innerList->is_array())
            page = inner;
        else if (outerList && outerList->is_array())
            page = outer;
    }
    if (!page)
        return emptyLogsPage;
    AttendanceLogsPage result;
    const Json *events = presentMember(*page, "data");
    qsizetype count = 0;
    if (events) {
        if (!events->is_array())
            throw json::JsonError("attendance events are not a list");
        count = qsizetype(events->size());
        for (const Json &event : *events)
            if (event.is_object())
                result.items << AttendanceEventLog::fromJson(event);
    }
    pageNumber(*page, "per_page"); // only checked
    // Without a reported total the raw entry count stands in. It includes entries skipped above:
    // three entries with one that is no object give total 3 but two items.
    result.total = pageNumber(*page, "total").value_or(count);
    result.currentPage = pageNumber(*page, "current_page").value_or(1);
    result.lastPage = pageNumber(*page, "last_page").value_or(1);
    return result;
}

QList<AgentAttendanceSummary> parseSummaryResponse(const Json &json) {
    const Json *data = json::field(json, "data");
    const Json *rows = nullptr;
    // The rows are either data.summary or "data" itself as a list. A summary of another kind
    // throws, but an absent one, or any other kind of "data", gives an empty list.
    if (data && data->is_object()) {
        rows = presentMember(*data, "summary");
        if (rows && !rows->is_array())
            throw json::JsonError("attendance summary is not a list");
    } else if (data && data->is_array()) {
        rows = data;
    }
    QList<AgentAttendanceSummary> summary;
    if (rows)
        for (const Json &row : *rows)
            if (row.is_object())
                summary << AgentAttendanceSummary::fromJson(row);
    return summary;
}

QList<AttendanceAgent> parseSummaryAgentOptions(const Json &json) {
    return optionChoices<AttendanceAgent>(json, "agents");
}

QList<AttendanceGroup> parseSummaryGroupOptions(const Json &json) {
    return optionChoices<AttendanceGroup>(json, "groups");
}

} // namespace attendance
