/*
 * Reads the answers behind the contact form and builds its update payload. The answer for one
 * contact is walked key by key with the lenient helpers of the field descriptions, whereas the
 * answer to a create or update goes through crm::readRecord with a schema. AddContactRequestBody
 * works the other way: values are collected with set and then written out by toJson against one
 * fixed key list.
 */
#include "Features/crm_features/contacts_features/data/contact_form_records.h"

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/shared/data/crm_schemas.h"

using contact_fields::listOf;

namespace {

using crm::RecordSchema;
using K = crm::FieldKind;

} // namespace

const RecordSchema &ContactData::schema() {
    static const RecordSchema schema = [] {
        // The id plus the 33 columns shared with the contacts list make the 34 keys, so a change
        // to Contact::storedColumns changes this record too.
        std::vector<crm::FieldRule> fields{{"id", K::integer}};
        for (const crm::FieldRule &column : Contact::storedColumns())
            fields.push_back(column);
        return RecordSchema{"the stored contact", std::move(fields)};
    }();
    return schema;
}

ContactData ContactData::fromJson(const Json &json) { return ContactData(crm::readRecord(json, schema())); }

ContactFieldMetaWithValue GetContactData::_parseFieldWithValue(const Json &json) {
    return ContactFieldMeta::fromJsonWithValue(json);
}

GetContactData GetContactData::fromJson(const Json &json) {
    GetContactData data;
    // A contact that is missing or not an object leaves the member unset; the fields and rules are
    // read all the same.
    if (const Json *contact = json::field(json, "contact"); contact && contact->is_object())
        data.contact = *contact;
    data.fields = listOf<ContactFieldMetaWithValue>(json, "fields", &_parseFieldWithValue);
    // Only the shape of "field_map" is checked and its content is not kept. A wrong shape makes
    // the whole answer unreadable.
    if (const Json *map = json::field(json, "field_map"); map && !map->is_null() && !map->is_object())
        throw json::JsonError("\"field_map\" is not an object");
    data.rules = listOf<ContactFieldRule>(json, "rules", &ContactFieldRule::fromJson);
    return data;
}

GetContactResponse GetContactResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("the contact answer is not an object");
    GetContactResponse response;
    if (const Json *status = json::field(json, "status"); status && !status->is_null())
        response.status = ContactFieldMeta::_toBool(*status);
    if (const Json *data = json::field(json, "data"); data && data->is_object())
        response.data = GetContactData::fromJson(*data);
    return response;
}

AddContactResponse AddContactResponse::fromJson(const Json &json) {
    // The schema points to the one of ContactData, which is a function static and therefore stays
    // valid for as long as this one is used.
    static const RecordSchema schema{"the contact write answer",
                                     {{"status", K::any},
                                      {"data", K::record, &ContactData::schema()},
                                      {"message", K::lenientRecord, &crm::schemas::message()},
                                      {"errors", K::any}}};
    return AddContactResponse(crm::readRecord(json, schema));
}

// Empty both when the answer has no stored contact and when that contact has no id, so callers
// cannot tell the two apart here.
std::optional<int64_t> AddContactResponse::contactId() const {
    const std::optional<ContactData> stored = data();
    return stored ? stored->id() : std::nullopt;
}

// This list decides both what set accepts and what toJson writes, so a new form key has to be
// added here or its value is silently dropped.
const QStringList &AddContactRequestBody::keys() {
    static const QStringList keys{"first_name",
                                  "last_name",
                                  "full_name",
                                  "job_title",
                                  "department",
                                  "contact_status_id",
                                  "contact_source_id",
                                  "account_id",
                                  "language_id",
                                  "phone",
                                  "mobile",
                                  "email",
                                  "fax",
                                  "assistant_name",
                                  "assistant_phone",
                                  "street",
                                  "city",
                                  "state",
                                  "country_id",
                                  "zip_code",
                                  "notes",
                                  "use_profile_image",
                                  "birth_date",
                                  "referral_id",
                                  "force_assigned"};
    return keys;
}

void AddContactRequestBody::set(const QString &key, Json value) {
    // Setting a key again replaces its earlier value.
    if (keys().contains(key))
        values_[key.toStdString()] = std::move(value);
}

Json AddContactRequestBody::toJson() const {
    Json body = Json::object();
    for (const QString &key : keys()) {
        const std::string name = key.toStdString();
        // The contains check has to come first, as operator[] on a const Json must not be used
        // with a missing key. With only "city" set, the body still has 25 keys, 24 of them null.
        body[name] = values_.contains(name) ? values_[name] : Json();
    }
    return body;
}
