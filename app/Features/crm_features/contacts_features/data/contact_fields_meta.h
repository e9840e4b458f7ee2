#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One choice of a select field: "id" as it came (number or text), "name" as text.
struct ContactFieldOption {
    Json id;
    std::optional<QString> name;
    // The option group of a lead field's choice; contacts have none.
    std::optional<QString> group = std::nullopt;

    static ContactFieldOption fromJson(const Json &json);
};

// One field description of the server-described contact forms. Texts hold the text form of any value (a
// number 5 reads as "5"); booleans and the order are read leniently and fall back to their defaults.
// A contact's own fields (GET "/contacts/get/" + id) also carry their value and display value.
struct ContactFieldMeta {
    std::optional<QString> key;
    std::optional<QString> label;
    std::optional<QString> type;
    std::optional<QString> panel;
    std::optional<QString> special;
    std::optional<int64_t> order;
    bool isCustom = false;
    bool required = false;
    bool nullable = true;
    bool filterable = false;
    bool readonly = false;
    QStringList validation;
    QList<ContactFieldOption> options;
    // Only on a contact's own fields.
    std::optional<Json> value;
    std::optional<QString> displayValue;

    // json::JsonError when "validation" or "options" is present and not a list.
    static ContactFieldMeta fromJson(const Json &json);
    // Reads "value" and "display_value" besides the description.
    static ContactFieldMeta fromJsonWithValue(const Json &json);

    // true/false from a boolean, a number (not 0), or the texts true/false/1/0 in any case and padding.
    static std::optional<bool> _toBool(const Json &value);
    // An integer from a number (truncated) or a decimal integer text.
    static std::optional<int64_t> _toInt(const Json &value);

    // Whether a validation entry, trimmed and lower-cased, is "required" or begins with "required|".
    bool isRequiredFromValidation() const;
    ContactFieldMeta copyWith(bool required, std::optional<bool> nullable = std::nullopt) const;
};

// A contact's field with its value: the same record, read with its value.
using ContactFieldMetaWithValue = ContactFieldMeta;

struct ContactFieldRuleCondition {
    QString value;
    QList<ContactFieldOption> options;

    static ContactFieldRuleCondition fromJson(const Json &json);
};

// The choices of the field "field" depend on the value of the field "when_field".
struct ContactFieldRule {
    QString field;
    QString whenField;
    QList<ContactFieldRuleCondition> conditions;

    static ContactFieldRule fromJson(const Json &json);
};

// A list-filter description of "filter_params" or "index_filters"; read, used nowhere.
struct ContactFilterParamMeta {
    std::optional<QString> key;
    std::optional<QString> label;
    std::optional<QString> type;
    std::optional<QString> note;
    std::optional<bool> required; // lenient, as ContactFieldMeta::_toBool reads it
    std::optional<Json> defaultValue;

    static ContactFilterParamMeta fromJson(const Json &json);
};

struct ContactsFieldsData {
    QList<ContactFieldMeta> requiredFields;
    QList<ContactFieldMeta> optionalFields;
    QList<ContactFieldMeta> createUpdateFields;
    QList<ContactFieldMeta> fields;
    QList<ContactFieldRule> rules;

    // json::JsonError when one of the list keys holds something else than a list.
    static ContactsFieldsData fromJson(const Json &json);

    // The fields of a create or update form: "create_update_fields" when given, else "fields" marked by the
    // required and optional key sets, else the required fields followed by the optional ones.
    QList<ContactFieldMeta> normalizedCreateUpdateFields() const;
};

// The answer of GET "/contacts/fields".
struct ContactsFieldsResponse {
    std::optional<bool> status;
    std::optional<ContactsFieldsData> data; // only when "data" is an object

    static ContactsFieldsResponse fromJson(const Json &json);
};

namespace contact_fields {

// Object entries of a list key read by reader, in order; other entries and entries that cannot be read are
// left out. Absent or null gives none; json::JsonError for a value that is not a list.
template <typename T, typename Reader>
QList<T> listOf(const Json &object, const char *key, Reader reader) {
    QList<T> items;
    const Json *value = json::field(object, key);
    if (!value || value->is_null())
        return items;
    if (!value->is_array())
        throw json::JsonError(std::string("\"") + key + "\" is not a list");
    for (const Json &entry : *value) {
        if (!entry.is_object())
            continue;
        try {
            items << reader(entry);
        } catch (const json::JsonError &) {
        }
    }
    return items;
}

// The text form of a present value.
std::optional<QString> textOf(const Json &object, const char *key);

} // namespace contact_fields
