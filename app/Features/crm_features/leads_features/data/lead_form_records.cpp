/*
 * Describes the answers to creating and updating a lead, and the list of possible owners, as
 * schemas, and reads JSON against them. Each fromJson() hands the answer and its schema to
 * crm::readRecord() and wraps the result in its response type. Schemas point to nested schemas by
 * address, so the nested ones are function-local statics, built on first use and alive for the
 * rest of the program's run. The two lead schemas share their middle part through leadBody().
 */
#include "Features/crm_features/leads_features/data/lead_form_records.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::FieldKind;
using crm::FieldRule;
using crm::RecordSchema;
using K = FieldKind;

// The keys that the created and the updated lead share, between "id" and "lead_status".
std::vector<FieldRule> leadBody() {
    // A key added here enters both the created and the updated lead; a key for just one of them
    // belongs in leadData() or leadUpdateData(). Note that annual_revenue and no_of_employees are
    // declared as text, while the id keys are integers.
    return {{"first_name", K::text},
            {"last_name", K::text},
            {"full_name", K::text},
            {"email", K::text},
            {"fax", K::text},
            {"annual_revenue", K::text},
            {"website", K::text},
            {"description", K::text},
            {"no_of_employees", K::text},
            {"owned_by_type", K::text},
            {"owned_by_id", K::integer},
            {"skype", K::text},
            {"job_title", K::text},
            {"phone", K::text},
            {"mobile", K::text},
            {"secondary_email", K::text},
            {"twitter", K::text},
            {"facebook", K::text},
            {"addr_street", K::text},
            {"addr_state", K::text},
            {"addr_city", K::text},
            {"addr_zip", K::text},
            {"lead_status_id", K::integer},
            {"lead_source_id", K::integer},
            {"lead_industry_id", K::integer},
            {"lead_rating_id", K::integer},
            {"lead_company", K::text},
            {"capture_date", K::text},
            {"birth_date", K::text}};
}

RecordSchema writeAnswer(const char *name, const RecordSchema &data) {
    // Keeps the address of data, not a copy, so the caller must pass a schema that outlives the
    // returned one. Both callers pass a reference to a static; a temporary would leave a dangling
    // pointer.
    return RecordSchema{name,
                        {{"status", K::any},
                         {"data", K::record, &data},
                         {"message", K::lenientRecord, &crm::schemas::message()},
                         {"errors", K::any}}};
}

const RecordSchema &leadData() {
    // Assembled once by the lambda, then returned by reference, so its address stays valid for
    // writeAnswer(). The parts add up to 38 rules: the id, 29 from leadBody() and 8 appended
    // below.
    static const RecordSchema schema = [] {
        RecordSchema data{"the created lead", {{"id", K::integer}}};
        for (const FieldRule &rule : leadBody())
            data.fields.push_back(rule);
        data.fields.insert(data.fields.end(), {{"referral_id", K::integer},
                                               {"language_id", K::integer},
                                               {"addr_country_id", K::integer},
                                               {"created_at", K::text},
                                               {"updated_at", K::text},
                                               {"deleted_at", K::text},
                                               {"company_id", K::integer},
                                               {"lead_status", K::lenientRecord, &crm::schemas::statusRecord()}});
        return data;
    }();
    return schema;
}

const RecordSchema &leadStatusInfo() {
    // Used for the "lead_status" of the updated lead only; the created lead takes the shared
    // crm::schemas::statusRecord() instead, so a change here does not affect it.
    static const RecordSchema schema{"a lead status",
                                     {{"id", K::integer},
                                      {"name", K::text},
                                      {"icon", K::text},
                                      {"color", K::text},
                                      {"system_name", K::text},
                                      {"company_id", K::integer},
                                      {"created_at", K::text},
                                      {"updated_at", K::text},
                                      {"deleted_at", K::text}}};
    return schema;
}

const RecordSchema &leadUpdateData() {
    // Differs from leadData() by the extra "created_by" and by the schema behind "lead_status",
    // which makes 39 rules: 2, then 29, then 8.
    static const RecordSchema schema = [] {
        RecordSchema data{"the updated lead", {{"id", K::integer}, {"created_by", K::integer}}};
        for (const FieldRule &rule : leadBody())
            data.fields.push_back(rule);
        data.fields.insert(data.fields.end(), {{"referral_id", K::integer},
                                               {"language_id", K::integer},
                                               {"addr_country_id", K::integer},
                                               {"company_id", K::integer},
                                               {"created_at", K::text},
                                               {"updated_at", K::text},
                                               {"deleted_at", K::text},
                                               {"lead_status", K::lenientRecord, &leadStatusInfo()}});
        return data;
    }();
    return schema;
}

} // namespace

AddLeadResponse AddLeadResponse::fromJson(const Json &json) {
    // leadData() finishes building its static before this one is complete, so the nested schema
    // exists first and, as statics are destroyed in reverse order, also goes last.
    static const RecordSchema schema = writeAnswer("the create-lead answer", leadData());
    return AddLeadResponse(crm::readRecord(json, schema));
}

LeadsUpdateResponse LeadsUpdateResponse::fromJson(const Json &json) {
    static const RecordSchema schema = writeAnswer("the update-lead answer", leadUpdateData());
    return LeadsUpdateResponse(crm::readRecord(json, schema));
}

OwendByResponse OwendByResponse::fromJson(const Json &json) {
    // Built from the inside out, since each schema takes the address of the one before it: the
    // answer's "data" holds "user", which holds the two maps. The capitals in "Users" and "Groups"
    // matter, as JSON keys are case-sensitive.
    static const RecordSchema userData{"the owners", {{"Users", K::textMap}, {"Groups", K::textMap}}};
    static const RecordSchema wrapper{"the owners' data", {{"user", K::record, &userData}}};
    static const RecordSchema schema{
        "the owners answer",
        {{"status", K::any}, {"data", K::record, &wrapper}, {"message", K::any}, {"errors", K::any}}};
    return OwendByResponse(crm::readRecord(json, schema));
}

crm::TextEntries OwendByResponse::group(const char *key) const {
    // Walks from "data" over "user" to the given key, so group("Users") reads data.user.Users. If
    // a level is missing, the steps after it are skipped and textEntries() receives a null
    // pointer.
    const Json *data = value("data");
    const Json *user = data ? json::field(*data, "user") : nullptr;
    return crm::textEntries(user ? json::field(*user, key) : nullptr);
}
