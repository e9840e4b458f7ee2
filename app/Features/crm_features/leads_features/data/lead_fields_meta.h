#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"

#include <QList>

#include <optional>

// The lead forms are described like the contact forms, with three differences: lead fields carry no order,
// an option may carry a group, and an option whose "name" is itself an object stands for a group of options,
// one per entry of that object.
using LeadFieldMeta = ContactFieldMeta;
using LeadFieldMetaWithValue = ContactFieldMeta;
using LeadFieldOption = ContactFieldOption;
using LeadFieldRule = ContactFieldRule;
using LeadFieldRuleCondition = ContactFieldRuleCondition;

namespace lead_fields {

// json::JsonError when "validation" or "options" is present and not a list.
LeadFieldMeta readField(const Json &json);
LeadFieldMetaWithValue readFieldWithValue(const Json &json);
// The options of a non-empty "options" list, group entries expanded in their order.
QList<LeadFieldOption> parseOptions(const Json &options);

} // namespace lead_fields

struct LeadsFieldsData {
    QList<LeadFieldMeta> requiredFields;
    QList<LeadFieldMeta> optionalFields;
    QList<LeadFieldMeta> createUpdateFields;
    QList<LeadFieldMeta> fields;
    QList<LeadFieldRule> rules;

    // json::JsonError when a list key, "index_fields" included, holds something else than a list.
    static LeadsFieldsData fromJson(const Json &json);
    QList<LeadFieldMeta> normalizedCreateUpdateFields() const;
};

// The answer of GET "/leads/fields".
struct LeadsFieldsResponse {
    std::optional<bool> status;
    std::optional<LeadsFieldsData> data; // only when "data" is an object

    static LeadsFieldsResponse fromJson(const Json &json);
};

struct GetLeadData {
    std::optional<Json> lead;
    QList<LeadFieldMetaWithValue> fields;
    QList<LeadFieldRule> rules;

    // json::JsonError when "fields" or "rules" is not a list or "field_map" is not an object.
    static GetLeadData fromJson(const Json &json);
};

// The answer of GET "/leads/get/" + id, read leniently: a "status" that is no boolean and a "data" that is
// no object are left out.
struct GetLeadResponse {
    std::optional<bool> status;
    std::optional<GetLeadData> data;

    static GetLeadResponse fromJson(const Json &json);
};
