#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <cstdint>
#include <optional>

// The error a screen shows: an optional text and an optional code, as the server's JSON error bodies carry them.
struct ApiErrorModel {
    std::optional<QString> message;
    std::optional<int64_t> code;

    // Strict: JsonError when the value is not an object, "message" is present but not text, or "code" is
    // present but not a number. A fractional code is truncated.
    static ApiErrorModel fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const ApiErrorModel &) const = default;
};
