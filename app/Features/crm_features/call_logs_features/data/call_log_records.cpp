/*
 * Describes the JSON shapes of the call-log form, a stored call log and the write answers, and
 * reads server answers against them. Here fromJson passes the raw JSON with its schema to
 * crm::readRecord and wraps the result, which the accessors then read on demand. Schemas point to
 * one another, from the answer down to the form, its fields and their options, so they are statics
 * that outlive their users. The accessors of the two read answers go through data() and give an
 * empty result when it is missing.
 */
#include "Features/crm_features/call_logs_features/data/call_log_records.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::RecordSchema;
using K = crm::FieldKind;

// FieldItem::schema() stores the address of this schema, so it must be a static and not a local or
// a temporary.
const RecordSchema &callLogFieldOption() {
    static const RecordSchema schema{"a field option", {{"id", K::any}, {"name", K::text}}};
    return schema;
}

// {status, data}: the answer of a call-log write.
RecordSchema callLogWriteAnswer(const char *name) {
    // Returned by value: each write answer keeps its own static copy, and only the name differs.
    return RecordSchema{name, {{"status", K::any}, {"data", K::object}}};
}

} // namespace

FieldOption FieldOption::fromJson(const Json &json) { return FieldOption(crm::readRecord(json, callLogFieldOption())); }

// A missing id gives an empty text, so a caller that must tell the two apart checks value("id")
// first, as CallLogForm::directionOptionId does.
QString FieldOption::idText() const {
    const Json *id = value("id");
    return id ? json::text(*id) : QString();
}

// Shared by the "fields" list and the "field_map" of the form, and by GetCallLogData::fields(), so
// a change here alters all three readings.
const RecordSchema &FieldItem::schema() {
    static const RecordSchema schema{"a call-log field",
                                     {{"key", K::text},
                                      {"label", K::text},
                                      {"type", K::text},
                                      {"required", K::flag},
                                      {"readOnly", K::flag},
                                      {"validation", K::textList},
                                      {"options", K::recordList, &callLogFieldOption()}}};
    return schema;
}

FieldItem FieldItem::fromJson(const Json &json) { return FieldItem(crm::readRecord(json, schema())); }

CallLogsFieldsResponse CallLogsFieldsResponse::fromJson(const Json &json) {
    static const RecordSchema schema{"the call-log fields answer",
                                     {{"status", K::any},
                                      {"data", K::record, &FieldData::schema()},
                                      {"message", K::lenientRecord, &crm::schemas::message()},
                                      {"errors", K::any}}};
    return CallLogsFieldsResponse(crm::readRecord(json, schema));
}

const RecordSchema &FieldData::schema() {
    static const RecordSchema schema{"the call-log form",
                                     {{"fields", K::recordList, &FieldItem::schema()},
                                      {"field_map", K::recordMap, &FieldItem::schema()},
                                      {"rules", K::any}}};
    return schema;
}

FieldData FieldData::fromJson(const Json &json) { return FieldData(crm::readRecord(json, schema())); }

// An absent "field_map" and one that is no object both give an empty list. The items are wrapped
// without another crm::readRecord, so this counts on fromJson having read them against FieldItem's
// schema.
QList<std::pair<QString, FieldItem>> FieldData::fieldMap() const {
    QList<std::pair<QString, FieldItem>> entries;
    if (const Json *map = value("field_map"); map && map->is_object()) {
        for (const auto &[key, item] : map->items())
            entries.append({QString::fromStdString(key), FieldItem(item)});
    }
    return entries;
}

// An answer without data looks like a form without fields here; AddCallLogCubit::fetchFields
// checks data() and the key itself before it uses the list.
QList<FieldItem> CallLogsFieldsResponse::fields() const {
    const std::optional<FieldData> form = data();
    return form ? form->fields() : QList<FieldItem>();
}

QList<std::pair<QString, FieldItem>> CallLogsFieldsResponse::fieldMap() const {
    const std::optional<FieldData> form = data();
    return form ? form->fieldMap() : QList<std::pair<QString, FieldItem>>();
}

// Unlike in FieldData, "fields" is a plain list and "field_map" a plain object: their entries are
// not tied to FieldItem's schema at this point, and fields() reads the rows against it later.
const RecordSchema &GetCallLogData::schema() {
    static const RecordSchema schema{
        "a stored call log",
        {{"call_log", K::object}, {"fields", K::list}, {"field_map", K::object}, {"rules", K::any}}};
    return schema;
}

GetCallLogData GetCallLogData::fromJson(const Json &json) { return GetCallLogData(crm::readRecord(json, schema())); }

// The object check also turns a JSON null into "absent", while an empty object {} still counts as
// a stored call log.
std::optional<Json> GetCallLogData::callLog() const {
    const Json *log = value("call_log");
    return log && log->is_object() ? std::optional<Json>(*log) : std::nullopt;
}

QList<FieldItem> GetCallLogData::fields() const {
    QList<FieldItem> items;
    for (Json &row : crm::readRows(value("fields"), FieldItem::schema()))
        items << FieldItem(std::move(row));
    return items;
}

GetCallLogResponse GetCallLogResponse::fromJson(const Json &json) {
    static const RecordSchema schema{"the call-log answer",
                                     {{"status", K::any}, {"data", K::record, &GetCallLogData::schema()}}};
    return GetCallLogResponse(crm::readRecord(json, schema));
}

std::optional<Json> GetCallLogResponse::callLog() const {
    const std::optional<GetCallLogData> stored = data();
    return stored ? stored->callLog() : std::nullopt;
}

QList<FieldItem> GetCallLogResponse::fields() const {
    const std::optional<GetCallLogData> stored = data();
    return stored ? stored->fields() : QList<FieldItem>();
}

AddCallLogResponse AddCallLogResponse::fromJson(const Json &json) {
    static const RecordSchema schema = callLogWriteAnswer("the create-call-log answer");
    return AddCallLogResponse(crm::readRecord(json, schema));
}

EditCallLogResponse EditCallLogResponse::fromJson(const Json &json) {
    static const RecordSchema schema = callLogWriteAnswer("the update-call-log answer");
    return EditCallLogResponse(crm::readRecord(json, schema));
}
