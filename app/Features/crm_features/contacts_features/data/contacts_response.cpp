/*
 * Describes the contacts list answer as nested schemas and reads it into records. The envelope
 * holds page objects, a page holds contacts, and a contact holds its display columns and status
 * records. ContactsResponse::fromJson reads from the envelope down, and the accessors then build
 * smaller records from the stored JSON when asked. The schemas that refer to one another are
 * reached through functions with local statics, so each is built on first use and start-up order
 * does not matter.
 */
#include "Features/crm_features/contacts_features/data/contacts_response.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::FieldKind;
using crm::RecordSchema;

// The first call also builds the page schema and, through it, the contact schema.
const RecordSchema &contactsEnvelope() {
    static const RecordSchema schema = crm::schemas::pagedEnvelope("the contacts answer", PaginationData::schema());
    return schema;
}

// Wraps the member without another readRecord, because the contact's schema already lists both
// status keys with the status schema. Use it only for keys declared that way.
std::optional<ContactStatus> statusAt(const crm::CrmRecord &record, std::string_view key) {
    const Json *status = record.value(key);
    return status ? std::optional<ContactStatus>(ContactStatus(*status)) : std::nullopt;
}

} // namespace

ContactIndexField ContactIndexField::fromJson(const Json &json) {
    return ContactIndexField(crm::readRecord(json, crm::schemas::indexField()));
}

// Gives null for an absent key too, so the result does not tell absent from null.
Json ContactIndexField::valueJson() const { return json_.value("value", Json()); }

ContactStatus ContactStatus::fromJson(const Json &json) {
    return ContactStatus(crm::readRecord(json, crm::schemas::statusRecord()));
}

// Holds only the run of keys that both users share. ContactData puts "id" before it; Contact puts
// "id" and "index_fields" before it and "contact_source" after it. Each call builds a new vector,
// which the callers copy into their own static schema.
std::vector<crm::FieldRule> Contact::storedColumns() {
    using K = FieldKind;
    return {{"owned_by_type", K::text},
            {"owned_by_id", K::integer},
            {"first_name", K::text},
            {"last_name", K::text},
            {"full_name", K::text},
            {"job_title", K::text},
            {"department", K::text},
            {"contact_status_id", K::integer},
            {"contact_source_id", K::integer},
            {"phone", K::text},
            {"mobile", K::text},
            {"email", K::text},
            {"fax", K::text},
            {"assistant_name", K::text},
            {"assistant_phone", K::text},
            {"street", K::text},
            {"state", K::text},
            {"zip_code", K::text},
            {"notes", K::text},
            {"created_at", K::text},
            {"updated_at", K::text},
            {"deleted_at", K::text},
            {"account_id", K::integer},
            {"city", K::text},
            {"company_id", K::integer},
            {"profile_image", K::text},
            {"use_profile_image", K::integer},
            {"birth_date", K::text},
            {"language_id", K::integer},
            {"referral_id", K::integer},
            {"country_id", K::integer},
            {"force_assigned", K::integer},
            {"contact_status", K::lenientRecord, &crm::schemas::statusRecord()}};
}

const RecordSchema &Contact::schema() {
    using K = FieldKind;
    static const RecordSchema schema = [] {
        // These two, the 33 stored columns and "contact_source" add up to the 36 keys of a row;
        // the order of the push_back calls is the key order.
        std::vector<crm::FieldRule> fields{{"id", K::integer},
                                           {"index_fields", K::recordList, &crm::schemas::indexField()}};
        for (const crm::FieldRule &column : storedColumns())
            fields.push_back(column);
        fields.push_back({"contact_source", K::lenientRecord, &crm::schemas::statusRecord()});
        return RecordSchema{"a contact", std::move(fields)};
    }();
    return schema;
}

Contact Contact::fromJson(const Json &json) { return Contact(crm::readRecord(json, schema())); }

QList<ContactIndexField> Contact::indexFields() const {
    return crm::recordsOf<ContactIndexField>(value("index_fields"));
}

std::optional<ContactStatus> Contact::contactStatus() const { return statusAt(*this, "contact_status"); }
std::optional<ContactStatus> Contact::contactSource() const { return statusAt(*this, "contact_source"); }

const RecordSchema &PaginationData::schema() {
    static const RecordSchema schema =
        crm::schemas::pageObject("a contacts page", Contact::schema(),
                                 {{"lead_status", FieldKind::lenientRecord, &crm::schemas::statusRecord()},
                                  {"lead_rating", FieldKind::lenientRecord, &crm::schemas::statusRecord()},
                                  {"lead_industry", FieldKind::lenientRecord, &crm::schemas::statusRecord()},
                                  {"lead_source", FieldKind::lenientRecord, &crm::schemas::statusRecord()}});
    return schema;
}

PaginationData PaginationData::fromJson(const Json &json) { return PaginationData(crm::readRecord(json, schema())); }

ContactsResponse ContactsResponse::fromJson(const Json &json) {
    return ContactsResponse(crm::readRecord(json, contactsEnvelope()));
}

QList<Contact> ContactsResponse::contacts() const {
    // The list is kept in a local because constFirst returns a reference into it and must not be
    // called on an empty list. Page objects after the first are ignored.
    const QList<PaginationData> all = pages();
    return all.isEmpty() ? QList<Contact>() : all.constFirst().data();
}
