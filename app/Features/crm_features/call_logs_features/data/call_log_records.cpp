#include "Features/crm_features/call_logs_features/data/call_log_records.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::RecordSchema;
using K = crm::FieldKind;

const RecordSchema &callLogFieldOption() {
    static const RecordSchema schema{"a field option", {{"id", K::any}, {"name", K::text}}};
    return schema;
}

const RecordSchema &callLogFieldData() {
    static const RecordSchema schema{"the call-log form",
                                     {{"fields", K::recordList, &FieldItem::schema()},
                                      {"field_map", K::recordMap, &FieldItem::schema()},
                                      {"rules", K::any}}};
    return schema;
}

// {status, data}: the answer of a call-log write.
RecordSchema callLogWriteAnswer(const char *name) {
    return RecordSchema{name, {{"status", K::any}, {"data", K::object}}};
}

} // namespace

FieldOption FieldOption::fromJson(const Json &json) { return FieldOption(crm::readRecord(json, callLogFieldOption())); }

QString FieldOption::idText() const {
    const Json *id = value("id");
    return id ? json::text(*id) : QString();
}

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
                                      {"data", K::record, &callLogFieldData()},
                                      {"message", K::lenientRecord, &crm::schemas::message()},
                                      {"errors", K::any}}};
    return CallLogsFieldsResponse(crm::readRecord(json, schema));
}

QList<FieldItem> CallLogsFieldsResponse::fields() const {
    const Json *data = value("data");
    return crm::recordsOf<FieldItem>(data ? json::field(*data, "fields") : nullptr);
}

QList<std::pair<QString, FieldItem>> CallLogsFieldsResponse::fieldMap() const {
    QList<std::pair<QString, FieldItem>> entries;
    const Json *data = value("data");
    const Json *map = data ? json::field(*data, "field_map") : nullptr;
    if (map && map->is_object()) {
        for (const auto &[key, item] : map->items())
            entries.append({QString::fromStdString(key), FieldItem(item)});
    }
    return entries;
}

GetCallLogResponse GetCallLogResponse::fromJson(const Json &json) {
    static const RecordSchema data{
        "a stored call log",
        {{"call_log", K::object}, {"fields", K::list}, {"field_map", K::object}, {"rules", K::any}}};
    static const RecordSchema schema{"the call-log answer", {{"status", K::any}, {"data", K::record, &data}}};
    return GetCallLogResponse(crm::readRecord(json, schema));
}

std::optional<Json> GetCallLogResponse::callLog() const {
    const Json *data = value("data");
    const Json *log = data ? json::field(*data, "call_log") : nullptr;
    return log && log->is_object() ? std::optional<Json>(*log) : std::nullopt;
}

QList<FieldItem> GetCallLogResponse::fields() const {
    const Json *data = value("data");
    QList<FieldItem> items;
    for (Json &row : crm::readRows(data ? json::field(*data, "fields") : nullptr, FieldItem::schema()))
        items << FieldItem(std::move(row));
    return items;
}

AddCallLogResponse AddCallLogResponse::fromJson(const Json &json) {
    static const RecordSchema schema = callLogWriteAnswer("the create-call-log answer");
    return AddCallLogResponse(crm::readRecord(json, schema));
}

EditCallLogResponse EditCallLogResponse::fromJson(const Json &json) {
    static const RecordSchema schema = callLogWriteAnswer("the update-call-log answer");
    return EditCallLogResponse(crm::readRecord(json, schema));
}
