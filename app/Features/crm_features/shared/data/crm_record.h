#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Server records of the CRM, read by a schema: the keys in the schema's order, each value brought to its
// kind. A scalar of another kind is coerced where its meaning is clear (a number where text belongs
// becomes its text form as the server wrote it, 2.0 stays "2.0"; a numeric text where a number belongs
// becomes that number); one that cannot be coerced spoils only the row it is in, which a row list drops.
namespace crm {

enum class FieldKind {
    text,          // a JSON string; numbers and booleans become their text form
    integer,       // a JSON number truncated toward zero; a numeric text is read as a number
    flag,          // a boolean; 0/1 and the texts "true"/"false"/"1"/"0" too
    object,        // a JSON object, kept as it came
    list,          // a JSON array, kept as it came
    any,           // any value, kept as it came
    textList,      // an array of texts; elements that are objects or arrays are dropped
    textMap,       // an object whose values are texts, in the server's key order; other values are dropped
    record,        // a nested record of its own schema; one of another kind or that cannot be read fails its parent
    lenientRecord, // a record nested in a row, or a message nobody shows: one that cannot be read reads as absent
    recordList,    // an array of records; an element that cannot be read is dropped
    pageList,      // an array of page objects: one that cannot be read makes the whole answer unreadable
    recordMap,     // an object whose values are records; an entry that cannot be read is dropped
    // Exact kinds, for answers that are taken whole or not at all: a value of another kind fails the record.
    exactText,       // a JSON string only
    exactInteger,    // any JSON number, truncated toward zero; a text fails
    exactFlag,       // a JSON boolean only
    exactRecordList, // an array of records; one that cannot be read fails the whole list
    exactTextMap,    // an object whose values are all texts, in the server's key order
};

struct RecordSchema;

struct FieldRule {
    const char *key;
    FieldKind kind;
    const RecordSchema *schema = nullptr; // for the record kinds, recordList, pageList and recordMap
};

struct RecordSchema {
    const char *name;
    std::vector<FieldRule> fields;
};

// The value of one field, brought to its kind; null when absent. json::JsonError when it cannot be.
Json readField(const Json *value, const FieldRule &rule);
// Every key of the schema in its order, absent ones as null. json::JsonError when the value is no object
// or one of its scalars cannot be coerced.
Json readRecord(const Json &value, const RecordSchema &schema);
// The rows that can be read, in order; json::JsonError only when the value is present and not an array.
QList<Json> readRows(const Json *value, const RecordSchema &schema);

// Typed access to a normalised record.
class CrmRecord {
public:
    CrmRecord() : json_(Json::object()) {}
    explicit CrmRecord(Json normalised) : json_(std::move(normalised)) {}

    // The record as read, every key of its schema in order: its JSON writer.
    const Json &toJson() const { return json_; }

    std::optional<QString> text(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key) const;
    std::optional<bool> flag(std::string_view key) const;
    // The value, or nullptr when absent or null.
    const Json *value(std::string_view key) const;
    // The nested record at key as its own type; absent when the key holds no object.
    template <typename Record>
    std::optional<Record> recordAt(std::string_view key) const {
        const Json *found = value(key);
        return found && found->is_object() ? std::optional<Record>(Record(*found)) : std::nullopt;
    }

    friend bool operator==(const CrmRecord &, const CrmRecord &) = default;

protected:
    Json json_;
};

// Records of one kind from the rows of a list field.
template <typename Record>
QList<Record> recordsOf(const Json *rows) {
    QList<Record> records;
    if (rows && rows->is_array()) {
        for (const Json &row : *rows)
            records << Record(row);
    }
    return records;
}

// Id text and name of a look-up answer's "user" map, in the server's order.
using TextEntries = std::vector<std::pair<QString, QString>>;
TextEntries textEntries(const Json *map);

} // namespace crm
