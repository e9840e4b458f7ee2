#pragma once

#include "Features/crm_features/shared/data/crm_message.h"
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/crm_features/shared/data/crm_record.h"

#include <QList>

// {key, label, value}: one server-chosen display column of a call-log row; value as it came.
class CallLogIndexField : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;

    std::optional<QString> key() const { return text("key"); }
    std::optional<QString> label() const { return text("label"); }
    // The value as it came; null when absent.
    Json valueJson() const { return json_.value("value", Json()); }
};

// One row of the call-log list, its 25 keys in the server's order.
class CallLog : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static CallLog fromJson(const Json &json);

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> linkedId() const { return text("linkedid"); }
    std::optional<QString> phoneNumber() const { return text("phone_number"); }
    std::optional<QString> direction() const { return text("direction"); }
    std::optional<QString> subject() const { return text("subject"); }
    std::optional<QString> outcome() const { return text("outcome"); }
    std::optional<QString> status() const { return text("status"); }
    std::optional<QString> notes() const { return text("notes"); }
    QList<CallLogIndexField> indexFields() const { return crm::recordsOf<CallLogIndexField>(value("index_fields")); }
    // A missed call, in any letter case; a row without a direction is none.
    bool isMissed() const;
};

// The answer of GET "/calllogs": the paged list envelope around pages of call logs. A row that cannot be read
// is dropped; an answer whose list cannot be read at all is an error (json::JsonError).
class CallLogsResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static CallLogsResponse fromJson(const Json &json);

    std::optional<Message> message() const { return recordAt<Message>("message"); }
    // The rows of the first page object; empty without one.
    QList<CallLog> callLogs() const;
    CrmPageInfo pageInfo() const { return CrmPageInfo::fromEnvelope(json_); }
};
