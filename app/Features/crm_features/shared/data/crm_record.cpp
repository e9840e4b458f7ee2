/*
 * Brings server JSON to the shape a schema names and gives typed access to the result. readRecord
 * walks the schema and hands each value to readField, which goes back to readRecord or readRows
 * for nested shapes. A value that cannot be brought to its kind throws json::JsonError, which
 * climbs until a kind that tolerates loss catches it (a row, a map entry, a lenient record) or the
 * whole answer fails. CrmRecord then only looks at types and coerces nothing, so it expects a
 * record that has been through readRecord.
 */
#include "Features/crm_features/shared/data/crm_record.h"

#include <cmath>
#include <limits>
#include <string>

namespace crm {

namespace {

[[noreturn]] void crmNotA(const FieldRule &rule, const char *kind) {
    throw json::JsonError(std::string("\"") + rule.key + "\" is not " + kind);
}

std::optional<int64_t> crmTruncated(double number) {
    // double(max) rounds up to 2^63, one past the largest int64_t, so the upper test must be >=.
    // Casting a double outside the range would be undefined behaviour.
    if (!std::isfinite(number) || number <= double(std::numeric_limits<int64_t>::min()) ||
        number >= double(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(std::trunc(number));
}

Json crmAsText(const Json &value, const FieldRule &rule) {
    if (value.is_string())
        return value;
    if (value.is_number() || value.is_boolean())
        return json::text(value).toStdString();
    crmNotA(rule, "a text");
}

Json crmAsInteger(const Json &value, const FieldRule &rule) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    std::optional<int64_t> number;
    if (value.is_number_float())
        number = crmTruncated(value.get<double>());
    else if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        bool ok = false;
        // The whole-number parse goes first because a double loses digits past 2^53. Only then
        // does "12.7" become 12 and "1e3" become 1000.
        const qlonglong whole = text.toLongLong(&ok);
        if (ok)
            number = whole;
        else if (const double real = text.toDouble(&ok); ok)
            number = crmTruncated(real);
    }
    // Booleans and texts such as "abc" also end here, with number still empty.
    if (!number)
        crmNotA(rule, "a number");
    return *number;
}

Json crmAsFlag(const Json &value, const FieldRule &rule) {
    if (value.is_boolean())
        return value;
    // Any number but zero is true, so 2 reads as true, while the text "2" throws.
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
    }
    crmNotA(rule, "a boolean");
}

} // namespace

Json readField(const Json *value, const FieldRule &rule) {
    // Absent and null become the same null before the kind is looked at, so even the exact kinds
    // let a missing key through.
    if (!value || value->is_null())
        return nullptr;
    switch (rule.kind) {
    case FieldKind::text:
        return crmAsText(*value, rule);
    case FieldKind::integer:
        return crmAsInteger(*value, rule);
    case FieldKind::flag:
        return crmAsFlag(*value, rule);
    case FieldKind::object:
        if (!value->is_object())
            crmNotA(rule, "an object");
        return *value;
    case FieldKind::list:
        if (!value->is_array())
            crmNotA(rule, "a list");
        return *value;
    case FieldKind::any:
        return *value;
    case FieldKind::textList: {
        if (!value->is_array())
            crmNotA(rule, "a list");
        // Starting from an array keeps an empty list as [] rather than null, which
        // CrmRecord::value would report as absent.
        Json texts = Json::array();
        for (const Json &element : *value) {
            // Null elements are dropped too: [1, null, "a"] becomes ["1", "a"], so positions may
            // differ from the server's.
            if (!element.is_null() && !element.is_object() && !element.is_array())
                texts.push_back(json::text(element).toStdString());
        }
        return texts;
    }
    case FieldKind::textMap: {
        if (!value->is_object())
            crmNotA(rule, "an object");
        Json map = Json::object();
        for (const auto &[key, element] : value->items()) {
            if (element.is_string() || element.is_number() || element.is_boolean())
                map[key] = json::text(element).toStdString();
        }
        return map;
    }
    case FieldKind::record:
        if (!value->is_object())
            crmNotA(rule, "an object");
        // The schema pointer is dereferenced unchecked: a rule of any kind that holds records must
        // name one.
        return readRecord(*value, *rule.schema);
    case FieldKind::lenientRecord:
        // A value that is no object, such as a plain text, reads as absent here, where the record
        // kind would throw.
        if (!value->is_object())
            return nullptr;
        try {
            return readRecord(*value, *rule.schema);
        } catch (const json::JsonError &) {
            return nullptr;
        }
    case FieldKind::recordList: {
        Json rows = Json::array();
        // readRows has already dropped the unreadable rows and thrown for a value that is not an
        // array, so no check is needed here.
        for (Json &row : readRows(value, *rule.schema))
            rows.push_back(std::move(row));
        return rows;
    }
    case FieldKind::pageList: {
        if (!value->is_array())
            crmNotA(rule, "a list");
        Json pages = Json::array();
        // Nothing is caught here, so one bad page fails the answer; a bad row inside a page is
        // lost alone when the page holds its rows as a recordList.
        for (const Json &page : *value)
            pages.push_back(readRecord(page, *rule.schema));
        return pages;
    }
    case FieldKind::recordMap: {
        if (!value->is_object())
            crmNotA(rule, "an object");
        Json map = Json::object();
        for (const auto &[key, element] : value->items()) {
            try {
                // The right side of the assignment is evaluated first, so a throw leaves no empty
                // entry behind under the key.
                map[key] = readRecord(element, *rule.schema);
            } catch (const json::JsonError &) {
            }
        }
        return map;
    }
    case FieldKind::exactText:
        if (!value->is_string())
            crmNotA(rule, "a text");
        return *value;
    case FieldKind::exactInteger:
        // This check must come before crmAsInteger, which would accept a numeric text: 7.9 gives
        // 7, but "7" throws.
        if (!value->is_number())
            crmNotA(rule, "a number");
        return crmAsInteger(*value, rule);
    case FieldKind::exactFlag:
        if (!value->is_boolean())
            crmNotA(rule, "a boolean");
        return *value;
    case FieldKind::exactRecordList: {
        if (!value->is_array())
            crmNotA(rule, "a list");
        Json rows = Json::array();
        for (const Json &row : *value)
            rows.push_back(readRecord(row, *rule.schema));
        return rows;
    }
    case FieldKind::exactTextMap: {
        if (!value->is_object())
            crmNotA(rule, "an object");
        for (const auto &[key, element] : value->items())
            if (!element.is_string())
                crmNotA(rule, "a map of texts");
        return *value;
    }
    }
    return nullptr;
}

Json readRecord(const Json &value, const RecordSchema &schema) {
    if (!value.is_object())
        throw json::JsonError(std::string(schema.name) + " is not an object");
    Json record = Json::object();
    // Keys the schema does not list are left behind, and each listed one is written even when
    // null.
    for (const FieldRule &rule : schema.fields)
        record[rule.key] = readField(json::field(value, rule.key), rule);
    return record;
}

QList<Json> readRows(const Json *value, const RecordSchema &schema) {
    QList<Json> rows;
    if (!value || value->is_null())
        return rows;
    if (!value->is_array())
        throw json::JsonError(std::string("a list of ") + schema.name + " is not a list");
    for (const Json &element : *value) {
        try {
            rows << readRecord(element, schema);
        } catch (const json::JsonError &) {
            // Only this row is lost; the list goes on.
        }
    }
    return rows;
}

std::optional<QString> CrmRecord::text(std::string_view key) const {
    const Json *found = value(key);
    // A value of another type reads as absent, not as an error. A record built from raw JSON with
    // "id": "7" would therefore have no integer id.
    return found && found->is_string() ? std::optional<QString>(QString::fromStdString(found->get<std::string>()))
                                       : std::nullopt;
}

std::optional<int64_t> CrmRecord::integer(std::string_view key) const {
    const Json *found = value(key);
    return found && found->is_number_integer() ? std::optional<int64_t>(found->get<int64_t>()) : std::nullopt;
}

std::optional<bool> CrmRecord::flag(std::string_view key) const {
    const Json *found = value(key);
    return found && found->is_boolean() ? std::optional<bool>(found->get<bool>()) : std::nullopt;
}

const Json *CrmRecord::value(std::string_view key) const {
    const Json *found = json::field(json_, key);
    return found && !found->is_null() ? found : nullptr;
}

// A null pointer or a value that is no object gives an empty list, so a caller that must tell
// absent from empty has to check the pointer first.
TextEntries textEntries(const Json *map) {
    TextEntries entries;
    if (map && map->is_object()) {
        for (const auto &[key, name] : map->items())
            entries.emplace_back(QString::fromStdString(key), json::text(name));
    }
    return entries;
}

} // namespace crm
