#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"
#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_message.h"
#include "Features/crm_features/shared/data/crm_record.h"

#include <QStringList>

// The data of GET "/contacts/get/" + id: the contact as a raw object, its own fields with their values, and
// the dependent-choice rules.
struct GetContactData {
    std::optional<Json> contact;
    QList<ContactFieldMetaWithValue> fields;
    QList<ContactFieldRule> rules;

    // json::JsonError when "fields" or "rules" is not a list or "field_map" is not an object.
    static GetContactData fromJson(const Json &json);
    static ContactFieldMetaWithValue _parseFieldWithValue(const Json &json);
};

// The answer of GET "/contacts/get/" + id, read leniently: "data" only when it is an object.
struct GetContactResponse {
    std::optional<bool> status;
    std::optional<GetContactData> data;

    static GetContactResponse fromJson(const Json &json);
};

// The contact as the server stored it after a create or update: 34 keys, "contact_status" last.
class ContactData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static ContactData fromJson(const Json &json);

    std::optional<int64_t> id() const { return integer("id"); }
};

// The answer of POST "/contacts/create" and POST "/contacts/update/" + id: {status, data: the contact as
// stored (34 keys), message {message}, errors}.
class AddContactResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static AddContactResponse fromJson(const Json &json);

    std::optional<ContactData> data() const { return recordAt<ContactData>("data"); }
    std::optional<crm::ResponseMessage> message() const { return recordAt<crm::ResponseMessage>("message"); }
    // The stored contact's id, when the answer says it.
    std::optional<int64_t> contactId() const;
};

// The answer of GET "/contacts/all-sources".
class LeadsSourceResponse : public CrmLookupAnswer {
public:
    using CrmLookupAnswer::CrmLookupAnswer;
    static LeadsSourceResponse fromJson(const Json &json) { return LeadsSourceResponse(read(json)); }

    std::optional<LeadSourceData> data() const { return recordAt<LeadSourceData>("data"); }
};

// The update payload of the edit page: exactly its 25 keys in their order, absent members as null.
class AddContactRequestBody {
public:
    static const QStringList &keys();

    // Sets one of the 25 keys; any other key is ignored.
    void set(const QString &key, Json value);
    Json toJson() const;

private:
    Json values_ = Json::object();
};
