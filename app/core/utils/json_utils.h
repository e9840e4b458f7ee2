#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

// Server data keeps its key order and the difference between 7 and 7.0, so it is read as ordered_json.
using Json = nlohmann::ordered_json;

namespace json {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict: throws JsonError on malformed text.
Json parse(std::string_view text);
// Lenient: nullopt on malformed text.
std::optional<Json> tryParse(std::string_view text);

// The text form of a number as the server wrote it: 2.0 → "2.0", 1.5 → "1.5", 5 → "5".
// Strings come back as they are, null as an empty text, anything else as compact JSON.
QString text(const Json &value);

// Strict readers of an object's field: JsonError when the field is missing or of another kind.
QString requireString(const Json &object, std::string_view key);
int64_t requireInt(const Json &object, std::string_view key);
double requireDouble(const Json &object, std::string_view key);
bool requireBool(const Json &object, std::string_view key);
const Json &requireObject(const Json &object, std::string_view key);
const Json &requireArray(const Json &object, std::string_view key);

// Lenient readers: the fallback when the field is missing, null or cannot be read as asked.
// Numbers and bools read as strings give their text; numeric strings read as numbers;
// bools also read from 0/1 and "true"/"false"/"1"/"0".
QString readString(const Json &object, std::string_view key, const QString &fallback = {});
std::optional<QString> readOptionalString(const Json &object, std::string_view key);
int64_t readInt(const Json &object, std::string_view key, int64_t fallback = 0);
std::optional<int64_t> readOptionalInt(const Json &object, std::string_view key);
double readDouble(const Json &object, std::string_view key, double fallback = 0.0);
bool readBool(const Json &object, std::string_view key, bool fallback = false);

// Any present, non-null value in its text form (numbers in decimal, texts unchanged).
std::optional<QString> readAnyAsText(const Json &object, std::string_view key);

// The text, or null.
Json textOrNull(const std::optional<QString> &text);

// The field, or nullptr when object is not an object or has no such field.
const Json *field(const Json &object, std::string_view key);

} // namespace json
