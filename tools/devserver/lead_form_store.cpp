/*
 * Answers GET requests for the lead form's field descriptions and for one lead joined with them,
 * as JSON built from the shared crm document. routeLeadForm picks the request out by method and
 * path, and returns nothing for what it does not handle. Both answers take the descriptions from
 * crm["lead_fields"], which the first request that needs them fills with a built-in set when the
 * key is absent. A single lead's answer copies each description and adds that lead's value to it,
 * leaving the stored descriptions unchanged.
 */
#include "lead_form_store.h"

namespace {

using Json = CrmStore::Json;

// One key, required, sets three entries together: true gives nullable false and validation
// ["required"], false gives nullable true and an empty validation. The result is returned by
// value, so a caller can replace options or flags on its own copy.
Json leadField(const char *key, const char *label, const char *type, const char *panel, bool required = false) {
    return Json{{"key", key},
                {"label", label},
                {"type", type},
                {"panel", panel},
                {"required", required},
                {"nullable", !required},
                {"readonly", false},
                {"is_custom", false},
                {"validation", required ? Json::array({"required"}) : Json::array()},
                {"options", Json::array()}};
}

Json builtInLeadFields() {
    Json source = leadField("lead_source_id", "Source", "select", "lead_info");
    // The two options differ in shape: the first has a numeric id and a text name, the second a
    // text id and an object as its name, with one empty key and one null value.
    source["options"] = Json::array({Json{{"id", 1}, {"name", "Web"}},
                                     Json{{"id", "g1"}, {"name", {{"10", "Ads"}, {"", "Skip"}, {"11", nullptr}}}}});
    Json owner = leadField("owned_by", "Owner", "select", "lead_info");
    owner["options"] = Json::array(
        {Json{{"id", "user-7"}, {"name", "Sara Owner"}}, Json{{"id", "user-11"}, {"name", "Amira Haddad"}}});
    // Lead values are looked up by exact key, so a lead row must spell this one "Phone2", capital
    // included.
    Json phone2 = leadField("Phone2", "Second phone", "text", "contact");
    phone2["is_custom"] = true;
    Json created = leadField("created_at", "Created", "date", "general");
    created["readonly"] = true;
    Json fields = Json::array(
        {leadField("first_name", "First Name", "text", "general", true),
         leadField("last_name", "Last Name", "text", "general"), leadField("email", "Email", "email", "contact"),
         leadField("phone", "Phone", "text", "contact"), leadField("mobile", "Mobile", "text", "contact"), phone2,
         leadField("fax", "Fax", "text", "contact"), leadField("no_of_employees", "Employees", "number", "company"),
         leadField("lead_company", "Company", "text", "company"),
         leadField("lead_status_id", "Status", "select", "lead_info"), source, owner,
         leadField("capture_date", "Capture Date", "date", "lead_info"),
         leadField("addr_country_id", "Country", "select", "address"),
         leadField("addr_state", "State", "select", "address"),
         leadField("description", "Description", "textarea", "address"), created});
    // The addr_state field's own options stay empty; its two choices stand here, under the
    // addr_country_id value "971", which is text and not a number.
    Json rules =
        Json::array({Json{{"field", "addr_state"},
                          {"when_field", "addr_country_id"},
                          {"conditions", Json::array({Json{{"value", "971"},
                                                           {"options", Json::array({
                                                                           Json{{"id", 1}, {"name", "Dubai"}},
                                                                           Json{{"id", 2}, {"name", "Sharjah"}},
                                                                       })}}})}}});
    // Both lists start as equal but separate copies; leadWithFields reads "fields", so a change to
    // "create_update_fields" alone does not show in a single lead's answer.
    return Json{{"create_update_fields", fields}, {"fields", fields}, {"rules", rules}};
}

// Descriptions already in crm are kept as they are, so a set put there beforehand replaces the
// built-in one. The reference points into crm and lasts only as long as that entry.
const Json &leadFieldsOf(Json &crm) {
    if (!crm.contains("lead_fields"))
        crm["lead_fields"] = builtInLeadFields();
    return crm["lead_fields"];
}

CrmStore::Reply leadWithFields(Json &crm, int64_t id) {
    const Json *row = nullptr;
    // The ids are compared as JSON values, so a lead whose id is the text "5" does not match 5.
    // The loop runs to the end, so of two leads with the same id the later one is answered.
    for (const Json &lead : crm["leads"])
        if (lead.value("id", Json()) == Json(id))
            row = &lead;
    if (!row)
        return CrmStore::Reply{404, Json{{"status", false}, {"message", "Lead not found"}}};
    const Json &descriptions = leadFieldsOf(crm);
    Json fields = Json::array();
    // Each field is a copy, so one lead's values never reach the stored descriptions. A key the
    // lead lacks gives null for both value and display_value.
    for (Json field : descriptions.value("fields", Json::array())) {
        const std::string key = field.value("key", "");
        field["value"] = row->value(key, Json());
        field["display_value"] = row->value(key, Json());
        fields.push_back(field);
    }
    return CrmStore::Reply{200, Json{{"status", true},
                                     {"data",
                                      {{"lead", *row},
                                       {"fields", fields},
                                       {"field_map", Json::object()},
                                       {"rules", descriptions.value("rules", Json::array())}}},
                                     {"message", {{"message", "Lead retrieved"}}},
                                     {"errors", Json::array()}}};
}

} // namespace

std::optional<CrmStore::Reply> routeLeadForm(Json &crm, const CrmStore::Request &request) {
    if (request.method != "GET")
        return std::nullopt;
    if (request.path == QLatin1String("/api/leads/fields"))
        return CrmStore::Reply{200, Json{{"status", true},
                                         {"data", leadFieldsOf(crm)},
                                         {"message", {{"message", "Fields retrieved"}}},
                                         {"errors", Json::array()}}};
    const QString prefix = QStringLiteral("/api/leads/get/");
    if (!request.path.startsWith(prefix))
        return std::nullopt;
    // The whole rest of the path must be a number: "/api/leads/get/12" looks up lead 12, while an
    // empty rest, "12/notes" or a number too large for 64 bits returns nullopt. A number that
    // matches no lead is answered here with 404.
    bool ok = false;
    const qlonglong id = request.path.mid(prefix.size()).toLongLong(&ok);
    return ok ? std::optional<CrmStore::Reply>(leadWithFields(crm, id)) : std::nullopt;
}
