/*
 * Reads the paged call-log list answer into rows. The schemas nest in three layers: a call log
 * inside a page object inside the answer's envelope. callLogs() walks the same path back, from the
 * envelope's "data" array to the first page and that page's own "data". What a row means, such as
 * being missed, is worked out from its kept JSON when asked.
 */
#include "Features/crm_features/call_logs_features/data/call_logs_response.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::RecordSchema;
using K = crm::FieldKind;

const RecordSchema &callLogPage() {
    static const RecordSchema schema = crm::schemas::pageObject("a call-log page", CallLog::schema(), {});
    return schema;
}

} // namespace

const RecordSchema &CallLog::schema() {
    // "lead", "contact" and "user" are declared without a fixed kind, whereas "index_fields" names
    // a row schema, which indexFields() relies on when it wraps the entries.
    static const RecordSchema schema{"a call log",
                                     {{"id", K::integer},
                                      {"linkedid", K::text},
                                      {"phone_number", K::text},
                                      {"direction", K::text},
                                      {"call_date", K::text},
                                      {"duration", K::integer},
                                      {"talktime", K::integer},
                                      {"ringtime", K::integer},
                                      {"subject", K::text},
                                      {"outcome", K::text},
                                      {"status", K::text},
                                      {"source", K::text},
                                      {"notes", K::text},
                                      {"follow_up_date", K::text},
                                      {"follow_up_note", K::text},
                                      {"lead_id", K::integer},
                                      {"contact_id", K::integer},
                                      {"user_id", K::integer},
                                      {"created_at", K::text},
                                      {"updated_at", K::text},
                                      {"lead", K::any},
                                      {"contact", K::any},
                                      {"user", K::any},
                                      {"test", K::text},
                                      {"index_fields", K::recordList, &crm::schemas::indexField()}}};
    return schema;
}

CallLog CallLog::fromJson(const Json &json) { return CallLog(crm::readRecord(json, schema())); }

// Case is ignored but spaces are not: "Missed" counts, " missed" does not.
bool CallLog::isMissed() const { return direction().value_or(QString()).toLower() == QLatin1String("missed"); }

CallLogsResponse CallLogsResponse::fromJson(const Json &json) {
    static const RecordSchema schema = crm::schemas::pagedEnvelope("the call-logs answer", callLogPage());
    return CallLogsResponse(crm::readRecord(json, schema));
}

// For {"data": [{"data": [a, b]}]} this gives a and b; further page objects are not looked at. The
// empty check must come before front(), which is undefined on an empty array.
QList<CallLog> CallLogsResponse::callLogs() const {
    const Json *pages = value("data");
    if (!pages || !pages->is_array() || pages->empty())
        return {};
    return crm::recordsOf<CallLog>(json::field(pages->front(), "data"));
}
