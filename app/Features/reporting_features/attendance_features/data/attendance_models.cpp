/*
 * Turns the older attendance answer and the saved filter into typed values and back into JSON.
 * AttendanceResponse::fromJson finds the row list at one of several depths, then hands each row to
 * AttendanceData and the applied filters to Filters. The helpers at the top set the shared policy:
 * a null counts as absent, a text or date of the wrong kind throws json::JsonError, and ids are
 * read leniently. Writing emits the keys of absent values too, with null.
 */
#include "Features/reporting_features/attendance_features/data/attendance_models.h"

#include "core/utils/whole_number.h"

namespace attendance {
namespace {

// Folds JSON null into absence, so callers have one case to test. The result points at a value
// owned elsewhere; don't keep it past the JSON it came from.
const Json *presentValue(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// Nothing is converted: a number 5 under a text key throws, it does not become "5".
std::optional<QString> strictText(const Json &object, const char *key) {
    const Json *value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw json::JsonError(std::string("attendance field is not a text: ") + key);
    return QString::fromStdString(value->get<std::string>());
}

// The first key's text, else the second's.
std::optional<QString> textOr(const Json &object, const char *key, const char *fallback) {
    // An empty text still counts as found and blocks the fallback. A first value of the wrong kind
    // throws before the second key is looked at, and the second is not checked when the first is
    // present.
    std::optional<QString> text = strictText(object, key);
    return text ? text : strictText(object, fallback);
}

// An id may come as a number or as text: "42" gives 42, while "42a" and an empty text give none
// instead of an error.
std::optional<int64_t> looseId(const Json *value) {
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number()) // beyond 64 bits: no id, as for text that is no number
        return json::wholeNumber(*value);
    bool whole = false;
    const int64_t id = json::text(*value).toLongLong(&whole);
    return whole ? std::optional<int64_t>(id) : std::nullopt;
}

// Whole milliseconds since the epoch, shown in local time: 3600000 is 01:00 UTC on 1 January 1970.
// A fractional number, even 1.0, throws.
std::optional<QDateTime> millisDate(const Json &object, const char *key) {
    const Json *value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        throw json::JsonError(std::string("attendance filter date is not a whole number: ") + key);
    return QDateTime::fromMSecsSinceEpoch(value->get<int64_t>());
}

// Absence is written as JSON null, which presentValue reads back as absence, so a stored filter
// survives the round trip.
Json millisJson(const std::optional<QDateTime> &date) { return date ? Json(date->toMSecsSinceEpoch()) : Json(); }
Json idJson(const std::optional<int64_t> &id) { return id ? Json(*id) : Json(); }
Json valueOrNull(const Json *value) { return value ? *value : Json(); }

} // namespace

// An empty status does not count as a filter, but an empty text in one of the other three text
// fields does.
bool AttendanceFilter::isSet() const {
    return startDate || endDate || (status && !status->isEmpty()) || dateRange || userExt || groupExt;
}

AttendanceFilter AttendanceFilter::fromJson(const Json &json) {
    // The values are matched to the fields by position. The last four are all texts, so a swap
    // here or in the struct would still compile.
    return AttendanceFilter{millisDate(json, "startDate"), millisDate(json, "endDate"), strictText(json, "status"),
                            strictText(json, "dateRange"), strictText(json, "userExt"), strictText(json, "groupExt")};
}

Json AttendanceFilter::toJson() const {
    return Json{{"startDate", millisJson(startDate)},   {"endDate", millisJson(endDate)},
                {"status", json::textOrNull(status)},   {"dateRange", json::textOrNull(dateRange)},
                {"userExt", json::textOrNull(userExt)}, {"groupExt", json::textOrNull(groupExt)}};
}

AttendanceData AttendanceData::fromJson(const Json &json) {
    AttendanceData row;
    row.id = looseId(json::field(json, "id"));
    // The agent_id key is tried not only when subject_id is missing but also when it holds no
    // usable id, such as "x".
    row.agentId = looseId(presentValue(json, "subject_id"));
    if (!row.agentId)
        row.agentId = looseId(json::field(json, "agent_id"));
    row.eventTime = textOr(json, "event_time", "created_at");
    row.status = textOr(json, "status", "description");
    row.pauseReason = textOr(json, "pause_reason", "log_name");
    row.agentName = textOr(json, "agent_name", "name");
    row.agentEmail = textOr(json, "agent_email", "email");
    row.duration = strictText(json, "duration");
    return row;
}

// Only the first key of each pair is written: a row read from "created_at" and "name" goes out
// with "event_time" and "agent_name".
Json AttendanceData::toJson() const {
    return Json{{"id", idJson(id)},
                {"subject_id", idJson(agentId)},
                {"event_time", json::textOrNull(eventTime)},
                {"status", json::textOrNull(status)},
                {"pause_reason", json::textOrNull(pauseReason)},
                {"agent_name", json::textOrNull(agentName)},
                {"agent_email", json::textOrNull(agentEmail)},
                {"duration", json::textOrNull(duration)}};
}

Filters Filters::fromJson(const Json &json) {
    Filters filters;
    const Json *range = json::field(json, "daterange");
    const QString separator = QStringLiteral(" - ");
    // A combined range takes precedence over separate ends. One that is no text or lacks the
    // separator is no error; the "from" and "to" keys are read instead.
    if (range && range->is_string() && QString::fromStdString(range->get<std::string>()).contains(separator)) {
        const QString text = QString::fromStdString(range->get<std::string>());
        // The spaces in the separator keep the hyphens inside dates from splitting them:
        // "2024-01-05 - 2024-01-31" gives 2024-01-05 and 2024-01-31. With more than one separator
        // the outermost pieces are used, so "a - b - c" gives a and c.
        filters.from = text.left(text.indexOf(separator)).trimmed();
        filters.to = text.mid(text.lastIndexOf(separator) + separator.size()).trimmed();
    } else {
        filters.from = strictText(json, "from");
        filters.to = strictText(json, "to");
    }
    // These four are kept as raw JSON of whatever kind arrived, without a check.
    filters.userExt = valueOrNull(json::field(json, "user_ext"));
    filters.userDetails = valueOrNull(json::field(json, "user_details"));
    filters.groupExt = valueOrNull(json::field(json, "group_ext"));
    filters.groupDetails = valueOrNull(json::field(json, "group_details"));
    return filters;
}

Json Filters::toJson() const {
    return Json{{"from", json::textOrNull(from)}, {"to", json::textOrNull(to)}, {"user_ext", userExt},
                {"user_details", userDetails},    {"group_ext", groupExt},      {"group_details", groupDetails}};
}

AttendanceResponse AttendanceResponse::fromJson(const Json &json) {
    AttendanceResponse response;
    const Json *data = json::field(json, "data");
    // No list gives nullopt, while a list without usable rows gives an empty one. Entries that are
    // not objects are dropped.
    auto rowsOf = [](const Json *list) -> std::optional<QList<AttendanceData>> {
        if (!list || !list->is_array())
            return std::nullopt;
        QList<AttendanceData> rows;
        for (const Json &row : *list)
            if (row.is_object())
                rows << AttendanceData::fromJson(row);
        return rows;
    };
    if (data && data->is_object()) {
        // The rows sit in data.data, or one level deeper in data.data.data when the middle value
        // is an object. A bare list directly under "data" is taken by the other branch, which has
        // no place for filters.
        const Json *reached = json::field(*data, "data");
        if (reached && reached->is_object())
            reached = json::field(*reached, "data");
        response.data = rowsOf(reached);
        const Json *filters = json::field(*data, "filters");
        if (filters && filters->is_object())
            response.filters = Filters::fromJson(*filters);
    } else if (data && data->is_array()) {
        response.data = rowsOf(data);
    }
    if (const Json *success = presentValue(json, "success")) {
        if (!success->is_boolean())
            throw json::JsonError("success is not a boolean");
        response.success = success->get<bool>();
    }
    response.message = strictText(json, "message");
    return response;
}

Json AttendanceResponse::toJson() const {
    // Stays JSON null without data, so that "no list" and "empty list" remain distinct in the
    // output.
    Json rows;
    if (data) {
        rows = Json::array();
        for (const AttendanceData &row : *data)
            rows.push_back(row.toJson());
    }
    return Json{{"success", success ? Json(*success) : Json()},
                {"data", rows},
                {"filters", filters ? filters->toJson() : Json()},
                {"message", json::textOrNull(message)}};
}

} // namespace attendance
