/*
 * Turns the server's lead JSON into typed records by reading it against nested schemas: the leads
 * answer holds page objects, and a page holds lead rows. The fromJson methods wrap what
 * crm::readRecord returns. The schemas are function-local statics, built on first use and alive
 * until the program ends, because a field refers to its nested schema by address.
 */
#include "Features/crm_features/leads_features/data/leads_response.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::FieldKind;
using crm::RecordSchema;

// Narrower than statusRecord, which the rows use for their own lead_rating, lead_industry and
// lead_source: at page level the same three names carry only id and name.
const RecordSchema &leadsPageLookup() {
    static const RecordSchema schema{"a page look-up", {{"id", FieldKind::integer}, {"name", FieldKind::text}}};
    return schema;
}

const RecordSchema &leadsPageLinks() {
    static const RecordSchema schema{
        "a paginator link", {{"url", FieldKind::text}, {"label", FieldKind::text}, {"active", FieldKind::flag}}};
    return schema;
}

} // namespace

const RecordSchema &LeadsPaginationData::schema() {
    // The lambda lets the schema be altered before it becomes const, and the static runs it once.
    // The insertion at offset 6 makes links the seventh field, so pageObject has to put six fields
    // before it, with last_page_url the sixth; another order there would misplace links.
    static const RecordSchema schema = [] {
        RecordSchema page = crm::schemas::pageObject("a leads page", Lead::schema(),
                                                     {{"lead_rating", FieldKind::lenientRecord, &leadsPageLookup()},
                                                      {"lead_industry", FieldKind::lenientRecord, &leadsPageLookup()},
                                                      {"lead_source", FieldKind::lenientRecord, &leadsPageLookup()}});
        // "links" follows "last_page_url".
        page.fields.insert(page.fields.begin() + 6, {"links", FieldKind::recordList, &leadsPageLinks()});
        return page;
    }();
    return schema;
}

LeadsPaginationData LeadsPaginationData::fromJson(const Json &json) {
    return LeadsPaginationData(crm::readRecord(json, schema()));
}

LeadStatus LeadStatus::fromJson(const Json &json) {
    return LeadStatus(crm::readRecord(json, crm::schemas::statusRecord()));
}

// Goes through fromJson so that a hand-made choice passes the same schema as a server status; for
// 3 and "New" the input is {"id": 3, "name": "New"}.
LeadStatus LeadStatus::of(int64_t id, const QString &name) {
    return fromJson(Json{{"id", id}, {"name", name.toStdString()}});
}

const RecordSchema &Lead::schema() {
    using K = FieldKind;
    // The getters of Lead find values by these same key strings, so a renamed key has to change in
    // both places. A look-up comes twice, as a bare number such as lead_status_id and as a nested
    // record such as lead_status.
    static const RecordSchema schema{"a lead",
                                     {{"id", K::integer},
                                      {"created_by", K::integer},
                                      {"custom_fields", K::object},
                                      {"index_fields", K::recordList, &crm::schemas::indexField()},
                                      {"first_name", K::text},
                                      {"last_name", K::text},
                                      {"full_name", K::text},
                                      {"email", K::text},
                                      {"fax", K::text},
                                      {"annual_revenue", K::text},
                                      {"website", K::text},
                                      {"no_of_employees", K::text},
                                      {"skype", K::text},
                                      {"lead_company", K::text},
                                      {"job_title", K::text},
                                      {"phone", K::text},
                                      {"mobile", K::text},
                                      {"secondary_email", K::text},
                                      {"twitter", K::text},
                                      {"facebook", K::text},
                                      {"description", K::text},
                                      {"addr_street", K::text},
                                      {"addr_state", K::text},
                                      {"addr_city", K::text},
                                      {"addr_zip", K::text},
                                      {"addr_country_id", K::integer},
                                      {"lead_status_id", K::integer},
                                      {"lead_source_id", K::integer},
                                      {"lead_industry_id", K::integer},
                                      {"lead_rating_id", K::integer},
                                      {"owned_by_type", K::text},
                                      {"owned_by_id", K::integer},
                                      {"created_at", K::text},
                                      {"updated_at", K::text},
                                      {"deleted_at", K::text},
                                      {"company_id", K::integer},
                                      {"capture_date", K::text},
                                      {"birth_date", K::text},
                                      {"language_id", K::integer},
                                      {"referral_id", K::integer},
                                      {"lead_status", K::lenientRecord, &crm::schemas::statusRecord()},
                                      {"lead_rating", K::lenientRecord, &crm::schemas::statusRecord()},
                                      {"lead_industry", K::lenientRecord, &crm::schemas::statusRecord()},
                                      {"lead_source", K::lenientRecord, &crm::schemas::statusRecord()}}};
    return schema;
}

Lead Lead::fromJson(const Json &json) { return Lead(crm::readRecord(json, schema())); }

// Gives just one of the 44 keys, so code handed such a lead can count on id() and on nothing else.
Lead Lead::withId(int64_t id) { return fromJson(Json{{"id", id}}); }

LeadsResponse LeadsResponse::fromJson(const Json &json) {
    // The envelope is the same for each answer, so it is composed once and reused.
    static const RecordSchema envelope = crm::schemas::pagedEnvelope("the leads answer", LeadsPaginationData::schema());
    return LeadsResponse(crm::readRecord(json, envelope));
}

QList<Lead> LeadsResponse::leads() const {
    // pages() builds a new list on each call, so it is kept in a local while its first element is
    // read. Only that first page counts: two page objects of 10 rows give 10 rows, not 20.
    const QList<LeadsPaginationData> all = pages();
    return all.isEmpty() ? QList<Lead>() : all.constFirst().data();
}
