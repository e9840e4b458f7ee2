#pragma once

#include "Features/crm_features/shared/data/crm_message.h"
#include "Features/crm_features/shared/data/crm_record.h"

#include <QList>

// One choice of a select field: "id" as it came (3 and "3" are the same choice by text), "name".
class FieldOption : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static FieldOption fromJson(const Json &json);

    QString idText() const;
    std::optional<QString> name() const { return text("name"); }
};

// One field of the call-log form: key, label, type, required, readOnly, validation, options.
class FieldItem : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static FieldItem fromJson(const Json &json);

    std::optional<QString> key() const { return text("key"); }
    std::optional<QString> label() const { return text("label"); }
    // Absent counts as "text".
    QString type() const { return text("type").value_or(QStringLiteral("text")); }
    bool required() const { return flag("required").value_or(false); }
    bool readOnly() const { return flag("readOnly").value_or(false); }
    QList<FieldOption> options() const { return crm::recordsOf<FieldOption>(value("options")); }
};

// The call-log form: {fields, field_map, rules}.
class FieldData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static FieldData fromJson(const Json &json);

    QList<FieldItem> fields() const { return crm::recordsOf<FieldItem>(value("fields")); }
    // "field_map" by key, in the server's order.
    QList<std::pair<QString, FieldItem>> fieldMap() const;
};

// A stored call log with its form: {call_log, fields, field_map, rules}.
class GetCallLogData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static GetCallLogData fromJson(const Json &json);

    // The stored call log, key by key; absent when the answer has none.
    std::optional<Json> callLog() const;
    // The "fields" read as field items; those that cannot be read are dropped.
    QList<FieldItem> fields() const;
};

// The answer of GET "/calllogs/fields": {status, data: {fields, field_map, rules}, message {message}, errors}.
class CallLogsFieldsResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static CallLogsFieldsResponse fromJson(const Json &json);

    bool hasData() const { return value("data") != nullptr; }
    std::optional<FieldData> data() const { return recordAt<FieldData>("data"); }
    std::optional<CallLogsFieldsMessage> message() const { return recordAt<CallLogsFieldsMessage>("message"); }
    QList<FieldItem> fields() const;
    // "field_map" by key, in the server's order.
    QList<std::pair<QString, FieldItem>> fieldMap() const;
};

// The answer of GET "/calllogs/get/" + id: {status, data: {call_log, fields, field_map, rules}}.
class GetCallLogResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static GetCallLogResponse fromJson(const Json &json);

    std::optional<GetCallLogData> data() const { return recordAt<GetCallLogData>("data"); }

    // The stored call log, key by key; absent when the answer has none.
    std::optional<Json> callLog() const;
    // The "fields" of the data read as field items; those that cannot be read are dropped.
    QList<FieldItem> fields() const;
};

// The answer of POST "/calllogs/create": {status, data (an object as it came)}.
class AddCallLogResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static AddCallLogResponse fromJson(const Json &json);
};

// The answer of POST "/calllogs/update/" + id: {status, data (an object as it came)}.
class EditCallLogResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static EditCallLogResponse fromJson(const Json &json);
};
