/*
 * Turns the server's JSON about lead forms and single leads into typed structs, reusing the
 * contact field types and helpers. The two response readers check the outer object and pass "data"
 * on to the struct readers, which read their field lists through listOf() with readField() or
 * readFieldWithValue(); both of these use parseOptions() for the choices. An answer that is no
 * object throws json::JsonError, while a "data" that is missing or no object only leaves the
 * optional empty.
 */
#include "Features/crm_features/leads_features/data/lead_fields_meta.h"

using contact_fields::listOf;

namespace {

std::optional<QString> leadOptionText(const Json &object, const char *key) {
    return contact_fields::textOf(object, key);
}

} // namespace

QList<LeadFieldOption> lead_fields::parseOptions(const Json &options) {
    QList<LeadFieldOption> parsed;
    for (const Json &entry : options) {
        if (!entry.is_object())
            continue;
        const Json *name = json::field(entry, "name");
        // A missing name or one that is no object marks a plain option, which keeps its own
        // "group".
        if (!name || !name->is_object()) {
            LeadFieldOption option = LeadFieldOption::fromJson(entry);
            option.group = leadOptionText(entry, "group");
            parsed << option;
            continue;
        }
        // For a group, the entry's own id becomes the group of each option inside. {"id": "eu",
        // "name": {"7": "Berlin", "8": null}} gives option "7" named "Berlin" and option "8"
        // without a name, both in group "eu". The ids are JSON strings, because object keys are.
        const std::optional<QString> group = leadOptionText(entry, "id");
        for (const auto &[key, value] : name->items()) {
            if (key.empty())
                continue;
            LeadFieldOption option;
            option.id = Json(key);
            option.name = value.is_null() ? std::nullopt : std::optional<QString>(json::text(value));
            option.group = group;
            parsed << option;
        }
    }
    return parsed;
}

LeadFieldMeta lead_fields::readField(const Json &json) {
    LeadFieldMeta meta = ContactFieldMeta::fromJson(json);
    meta.order.reset(); // lead fields keep the server's order
    // Options set by the contact reader are dropped, so the field holds just what parseOptions()
    // makes of the raw list, or none if there is no list.
    meta.options.clear();
    if (const Json *options = json::field(json, "options"); options && options->is_array())
        meta.options = parseOptions(*options);
    return meta;
}

LeadFieldMetaWithValue lead_fields::readFieldWithValue(const Json &json) {
    LeadFieldMetaWithValue meta = readField(json);
    // Only null counts as no value here; false, 0 and an empty string are kept.
    if (const Json *value = json::field(json, "value"); value && !value->is_null())
        meta.value = *value;
    meta.displayValue = contact_fields::textOf(json, "display_value");
    return meta;
}

LeadsFieldsData LeadsFieldsData::fromJson(const Json &json) {
    LeadsFieldsData data;
    data.requiredFields = listOf<LeadFieldMeta>(json, "required_fields", &lead_fields::readField);
    data.optionalFields = listOf<LeadFieldMeta>(json, "optional_fields", &lead_fields::readField);
    data.createUpdateFields = listOf<LeadFieldMeta>(json, "create_update_fields", &lead_fields::readField);
    data.fields = listOf<LeadFieldMeta>(json, "fields", &lead_fields::readField);
    listOf<LeadFieldMeta>(json, "index_fields", &lead_fields::readField); // checked, not kept
    data.rules = listOf<LeadFieldRule>(json, "rules", &LeadFieldRule::fromJson);
    return data;
}

QList<LeadFieldMeta> LeadsFieldsData::normalizedCreateUpdateFields() const {
    // Borrows the contact rules for merging the lists, which works because both field types are
    // the same type. The lead's rules are not copied, so they play no part in the result.
    ContactsFieldsData same;
    same.requiredFields = requiredFields;
    same.optionalFields = optionalFields;
    same.createUpdateFields = createUpdateFields;
    same.fields = fields;
    return same.normalizedCreateUpdateFields();
}

LeadsFieldsResponse LeadsFieldsResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("the lead fields answer is not an object");
    LeadsFieldsResponse response;
    if (const Json *status = json::field(json, "status"); status && !status->is_null())
        response.status = ContactFieldMeta::_toBool(*status);
    if (const Json *data = json::field(json, "data"); data && data->is_object())
        response.data = LeadsFieldsData::fromJson(*data);
    return response;
}

GetLeadData GetLeadData::fromJson(const Json &json) {
    GetLeadData data;
    if (const Json *lead = json::field(json, "lead"); lead && lead->is_object())
        data.lead = *lead;
    data.fields = listOf<LeadFieldMetaWithValue>(json, "fields", &lead_fields::readFieldWithValue);
    // The map is checked but not stored; a missing or null one passes.
    if (const Json *map = json::field(json, "field_map"); map && !map->is_null() && !map->is_object())
        throw json::JsonError("\"field_map\" is not an object");
    data.rules = listOf<LeadFieldRule>(json, "rules", &LeadFieldRule::fromJson);
    return data;
}

GetLeadResponse GetLeadResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("the lead answer is not an object");
    GetLeadResponse response;
    // A status such as 1 or "true" leaves the field empty instead of being converted.
    if (const Json *status = json::field(json, "status"); status && status->is_boolean())
        response.status = status->get<bool>();
    if (const Json *data = json::field(json, "data"); data && data->is_object())
        response.data = GetLeadData::fromJson(*data);
    return response;
}
