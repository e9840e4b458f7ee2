/*
 * Builds the schemas that readRecord follows. The fixed shapes are function-local statics, made on
 * first use and kept until the program ends, so a FieldRule may point at them. The two builders
 * return by value but keep the address of the page or row schema they are given, which must
 * outlive every use of the result.
 */
#include "Features/crm_features/shared/data/crm_schemas.h"

namespace crm::schemas {

using K = FieldKind;

const RecordSchema &statusRecord() {
    static const RecordSchema schema{"a status",
                                     {{"id", K::integer},
                                      {"name", K::text},
                                      {"created_at", K::text},
                                      {"updated_at", K::text},
                                      {"deleted_at", K::text},
                                      {"icon", K::text},
                                      {"color", K::text},
                                      {"company_id", K::integer},
                                      {"system_name", K::text}}};
    return schema;
}

const RecordSchema &message() {
    static const RecordSchema schema{"a message", {{"message", K::text}}};
    return schema;
}

const RecordSchema &indexField() {
    // Only value keeps its JSON type, so its reader must test for it.
    static const RecordSchema schema{"an index field", {{"key", K::text}, {"label", K::text}, {"value", K::any}}};
    return schema;
}

RecordSchema pagedEnvelope(const char *name, const RecordSchema &page) {
    return RecordSchema{name,
                        {{"status", K::any}, // not consulted
                         {"data", K::pageList, &page},
                         {"message", K::lenientRecord, &message()},
                         {"errors", K::any}}};
}

RecordSchema pageObject(const char *name, const RecordSchema &row, std::vector<FieldRule> extra) {
    RecordSchema schema{name,
                        {{"current_page", K::integer},
                         {"data", K::recordList, &row},
                         {"first_page_url", K::text},
                         {"from", K::integer},
                         {"last_page", K::integer},
                         {"last_page_url", K::text},
                         {"next_page_url", K::text},
                         {"path", K::text},
                         {"per_page", K::integer},
                         {"prev_page_url", K::text},
                         {"to", K::integer},
                         {"total", K::integer}}};
    // A key repeated in extra is read twice, and the later rule's value replaces the first.
    schema.fields.insert(schema.fields.end(), extra.begin(), extra.end());
    return schema;
}

const RecordSchema &lookupData() {
    static const RecordSchema schema{"look-up data", {{"user", K::textMap}}};
    return schema;
}

const RecordSchema &lookupAnswer() {
    static const RecordSchema schema{
        "a look-up answer",
        {{"status", K::any}, {"data", K::record, &lookupData()}, {"message", K::any}, {"errors", K::any}}};
    return schema;
}

} // namespace crm::schemas
