#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

// Field readers for the call history answer, which is strict: an absent field or null reads as
// absent, a value of another kind fails the whole parse (json::JsonError).
namespace strict_json {

inline std::optional<QString> text(const Json &json, const char *key) {
    const Json *value = json::field(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw json::JsonError(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(value->get<std::string>());
}

// Numbers are truncated to integers.
inline std::optional<int64_t> integer(const Json &json, const char *key) {
    const Json *value = json::field(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (value->is_number_float())
        return static_cast<int64_t>(std::trunc(value->get<double>()));
    throw json::JsonError(std::string("\"") + key + "\" is not a number");
}

inline const Json *list(const Json &json, const char *key) {
    const Json *value = json::field(json, key);
    if (!value || value->is_null())
        return nullptr;
    if (!value->is_array())
        throw json::JsonError(std::string("\"") + key + "\" is not a list");
    return value;
}

inline void requireObject(const Json &json, const char *what) {
    if (!json.is_object())
        throw json::JsonError(std::string(what) + " is not an object");
}

inline Json integerOrNull(const std::optional<int64_t> &number) { return number ? Json(*number) : Json(); }

} // namespace strict_json
