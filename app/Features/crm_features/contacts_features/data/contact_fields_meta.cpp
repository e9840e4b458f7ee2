/*
 * Turns the server's JSON description of the contact form into typed records and picks the fields
 * a create or update form works with. ContactsFieldsResponse reads the envelope and hands "data"
 * to ContactsFieldsData, which reads its lists through listOf and the fromJson of each record.
 * Single values are read leniently, while a list key that holds something else throws
 * json::JsonError. Thrown inside a list entry, the error costs only that entry, because listOf
 * catches it; thrown for a list of "data" itself, it ends the whole reading.
 */
#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"

#include <QSet>

#include <cmath>

using contact_fields::listOf;
using contact_fields::textOf;

namespace {

// Absent and null members look the same to callers, since an absent one yields a shared static
// null. The result is a reference, so the object passed in must outlive it.
const Json &fieldMetaMember(const Json &object, const char *key) {
    static const Json absent;
    const Json *value = json::field(object, key);
    return value ? *value : absent;
}

// Missing and blank keys are left out, so a field without a key matches neither set in
// normalizedCreateUpdateFields.
QSet<QString> trimmedFieldKeys(const QList<ContactFieldMeta> &fields) {
    QSet<QString> keys;
    for (const ContactFieldMeta &field : fields) {
        const QString key = field.key.value_or(QString()).trimmed();
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

} // namespace

std::optional<QString> contact_fields::textOf(const Json &object, const char *key) {
    return json::readAnyAsText(object, key);
}

ContactFieldOption ContactFieldOption::fromJson(const Json &json) {
    return ContactFieldOption{fieldMetaMember(json, "id"), textOf(json, "name"), textOf(json, "group")};
}

// An empty result means the value could not be read, and the caller then picks the default: the
// text "yes" makes "is_custom" false but "nullable" true.
std::optional<bool> ContactFieldMeta::_toBool(const Json &value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
    }
    return std::nullopt;
}

std::optional<int64_t> ContactFieldMeta::_toInt(const Json &value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Casting a double outside the int64_t range is undefined behaviour, so NaN, the
        // infinities and sizes from 9.2e18 up are refused first; the limit lies just below 2^63,
        // about 9.223e18. Truncation goes towards zero: 12.9 gives 12 and -12.9 gives -12.
        if (std::isfinite(number) && std::abs(number) < 9.2e18)
            return static_cast<int64_t>(std::trunc(number));
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const qlonglong number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        // The whole text has to be an integer in range: " 7 " gives 7, while "7.5" and an empty
        // text give nothing, although the number 7.5 would give 7.
        if (ok)
            return number;
    }
    return std::nullopt;
}

bool ContactFieldMeta::isRequiredFromValidation() const {
    for (const QString &entry : validation) {
        const QString rule = entry.trimmed().toLower();
        // The separator is part of the match, so "Required|string" counts but "required_if:type"
        // does not.
        if (rule == u"required" || rule.startsWith(u"required|"))
            return true;
    }
    return false;
}

ContactFieldMeta ContactFieldMeta::fromJson(const Json &json) {
    ContactFieldMeta meta;
    meta.key = textOf(json, "key");
    meta.label = textOf(json, "label");
    meta.type = textOf(json, "type");
    meta.panel = textOf(json, "panel");
    meta.special = textOf(json, "special");
    meta.order = _toInt(fieldMetaMember(json, "order"));
    meta.isCustom = _toBool(fieldMetaMember(json, "is_custom")).value_or(false);
    // The one flag that is true when missing or unreadable.
    meta.nullable = _toBool(fieldMetaMember(json, "nullable")).value_or(true);
    meta.filterable = _toBool(fieldMetaMember(json, "filterable")).value_or(false);
    meta.readonly = _toBool(fieldMetaMember(json, "readonly")).value_or(false);
    const Json &validation = fieldMetaMember(json, "validation");
    // Absent and null both arrive here as null and leave the list empty. A bare text such as
    // "required" throws, and when the field is read through listOf that drops the whole field.
    if (!validation.is_null()) {
        if (!validation.is_array())
            throw json::JsonError("\"validation\" is not a list");
        for (const Json &entry : validation)
            meta.validation << json::text(entry);
    }
    meta.options = listOf<ContactFieldOption>(json, "options", &ContactFieldOption::fromJson);
    // Has to come after validation is filled, because the fallback looks through it. An explicit
    // "required": false wins over a "required" validation entry.
    meta.required = _toBool(fieldMetaMember(json, "required")).value_or(meta.isRequiredFromValidation());
    return meta;
}

ContactFieldMeta ContactFieldMeta::fromJsonWithValue(const Json &json) {
    ContactFieldMeta meta = fromJson(json);
    // Null leaves the value unset, while false, 0 and an empty text are kept as values.
    if (const Json *value = json::field(json, "value"); value && !value->is_null())
        meta.value = *value;
    meta.displayValue = textOf(json, "display_value");
    return meta;
}

ContactFieldMeta ContactFieldMeta::copyWith(bool required, std::optional<bool> nullable) const {
    ContactFieldMeta copy = *this;
    copy.required = required;
    // Without a nullable argument the copy keeps the field's own setting.
    if (nullable)
        copy.nullable = *nullable;
    return copy;
}

ContactFieldRuleCondition ContactFieldRuleCondition::fromJson(const Json &json) {
    return ContactFieldRuleCondition{textOf(json, "value").value_or(QString()),
                                     listOf<ContactFieldOption>(json, "options", &ContactFieldOption::fromJson)};
}

// Errors stay as local as they can: a condition with a malformed "options" is dropped alone, but a
// "conditions" that is not a list throws for the whole rule.
ContactFieldRule ContactFieldRule::fromJson(const Json &json) {
    return ContactFieldRule{
        textOf(json, "field").value_or(QString()), textOf(json, "when_field").value_or(QString()),
        listOf<ContactFieldRuleCondition>(json, "conditions", &ContactFieldRuleCondition::fromJson)};
}

ContactFilterParamMeta ContactFilterParamMeta::fromJson(const Json &json) {
    // The braces fill the members in declaration order, so reordering the four texts in the struct
    // would swap their contents without a compile error. The last member starts empty and is set
    // below.
    ContactFilterParamMeta meta{textOf(json, "key"),
                                textOf(json, "label"),
                                textOf(json, "type"),
                                textOf(json, "note"),
                                ContactFieldMeta::_toBool(fieldMetaMember(json, "required")),
                                std::nullopt};
    if (const Json *value = json::field(json, "default"); value && !value->is_null())
        meta.defaultValue = *value;
    return meta;
}

ContactsFieldsData ContactsFieldsData::fromJson(const Json &json) {
    ContactsFieldsData data;
    data.requiredFields = listOf<ContactFieldMeta>(json, "required_fields", &ContactFieldMeta::fromJson);
    data.optionalFields = listOf<ContactFieldMeta>(json, "optional_fields", &ContactFieldMeta::fromJson);
    data.createUpdateFields = listOf<ContactFieldMeta>(json, "create_update_fields", &ContactFieldMeta::fromJson);
    data.fields = listOf<ContactFieldMeta>(json, "fields", &ContactFieldMeta::fromJson);
    // The list filters are not used here, but a malformed one still makes the answer unreadable.
    // A null "filter_params" counts as absent, as every other null does.
    const Json *filterParams = json::field(json, "filter_params");
    // Only one of the two keys is looked at: "index_filters" counts just when "filter_params" is
    // absent or null.
    const char *filterKey = filterParams && !filterParams->is_null() ? "filter_params" : "index_filters";
    listOf<ContactFilterParamMeta>(json, filterKey, &ContactFilterParamMeta::fromJson);
    data.rules = listOf<ContactFieldRule>(json, "rules", &ContactFieldRule::fromJson);
    return data;
}

QList<ContactFieldMeta> ContactsFieldsData::normalizedCreateUpdateFields() const {
    if (!createUpdateFields.isEmpty())
        return createUpdateFields;
    QList<ContactFieldMeta> chosen;
    if (!fields.isEmpty()) {
        // With both lists empty there is nothing to mark by, so the fields keep the flags they
        // were read with.
        if (requiredFields.isEmpty() && optionalFields.isEmpty())
            return fields;
        const QSet<QString> required = trimmedFieldKeys(requiredFields);
        const QSet<QString> optional = trimmedFieldKeys(optionalFields);
        for (const ContactFieldMeta &field : fields) {
            const QString key = field.key.value_or(QString()).trimmed();
            // Required is tested first, so a key in both lists ends up required. The order of
            // "fields" is kept: with a, b, c, required a and optional b, the result is a as
            // required and not nullable, b as not required with its own nullable, and c unchanged.
            // A key that is missing from "fields" adds nothing.
            if (required.contains(key))
                chosen << field.copyWith(true, false);
            else if (optional.contains(key))
                chosen << field.copyWith(false);
            else
                chosen << field;
        }
        return chosen;
    }
    // Reached only without "create_update_fields" and "fields"; if these two lists are empty as
    // well, the form gets no fields.
    for (const ContactFieldMeta &field : requiredFields)
        chosen << field.copyWith(true, false);
    for (const ContactFieldMeta &field : optionalFields)
        chosen << field.copyWith(false);
    return chosen;
}

ContactsFieldsResponse ContactsFieldsResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("the contact fields answer is not an object");
    ContactsFieldsResponse response;
    response.status = ContactFieldMeta::_toBool(fieldMetaMember(json, "status"));
    // A "data" of another type is passed over quietly, but a malformed list inside the object
    // still throws out of here. The status does not decide whether "data" is read.
    if (const Json &data = fieldMetaMember(json, "data"); data.is_object())
        response.data = ContactsFieldsData::fromJson(data);
    return response;
}
