#pragma once

#include "Features/crm_features/shared/data/crm_record.h"
#include "Features/crm_features/shared/data/crm_schemas.h"

#include <QString>

#include <optional>
#include <utility>

namespace crm {

// {message}: the message object of an answer, under the name each answer gives it.
template <typename Self>
class MessageRecord : public CrmRecord {
public:
    MessageRecord() = default;
    explicit MessageRecord(Json normalised) : CrmRecord(std::move(normalised)) {}

    static Self fromJson(const Json &json) { return Self(readRecord(json, schemas::message())); }

    std::optional<QString> message() const { return text("message"); }
};

} // namespace crm

// The message of a list answer.
class Message : public crm::MessageRecord<Message> {
public:
    using MessageRecord::MessageRecord;
};

namespace crm {

// The message of a create or update answer. Apart from the global message keys of the same name
// (core/networking/error_handler.h).
class ResponseMessage : public MessageRecord<ResponseMessage> {
public:
    using MessageRecord::MessageRecord;
};

} // namespace crm

// The message of the contact fields answer, which nothing shows.
class ContactsFieldsMessage : public crm::MessageRecord<ContactsFieldsMessage> {
public:
    using MessageRecord::MessageRecord;
};

// The message of the call-log fields answer.
class CallLogsFieldsMessage : public crm::MessageRecord<CallLogsFieldsMessage> {
public:
    using MessageRecord::MessageRecord;
};
