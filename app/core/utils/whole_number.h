#pragma once

#include "core/utils/json_utils.h"

#include <cstdint>
#include <optional>

namespace json {

// The whole part of a number (7.9 → 7), or nullopt when it is no number or its whole part does not fit
// 64 bits (1e30, 2^64 - 1, infinity): converting those is undefined or wraps into a large negative count.
std::optional<int64_t> wholeNumber(const Json &value);
std::optional<int64_t> wholeNumber(double value);

} // namespace json
