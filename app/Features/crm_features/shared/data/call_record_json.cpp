/*
 * Reads call-record JSON strictly: the field readers look a key up through one helper that treats
 * null as absent, and a value of another type ends in a JsonError naming only the key. A page
 * reader first finds the page object with frameOf, then reads fields from it.
 */
#include "Features/crm_features/shared/data/call_record_json.h"

#include <cmath>
#include <limits>

namespace call_json {

namespace {

[[noreturn]] void wrongType(const char *key, const char *expected) {
    throw json::JsonError(std::string("\"") + key + "\" is not " + expected);
}

const Json *present(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && !value->is_null() ? value : nullptr;
}

} // namespace

std::optional<QString> text(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys) {
    // A present key of the wrong type throws here instead of giving way to the next key.
    for (const char *key : keys) {
        if (present(object, key))
            return text(object, key);
    }
    return std::nullopt;
}

int64_t wholeNumber(const Json &object, const char *key, int64_t fallback) {
    const Json *value = present(object, key);
    if (!value)
        return fallback;
    // Unsigned is tested first because is_number_integer is also true for it, and reading a value
    // above 2^63 - 1 as int64_t would turn it negative.
    if (value->is_number_unsigned()) {
        if (value->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            wrongType(key, "a number in range");
        return int64_t(value->get<uint64_t>());
    }
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (!value->is_number_float())
        wrongType(key, "a number");
    // Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
    const double truncated = std::trunc(value->get<double>());
    // 2^63 itself does not fit; every double below it does. A cast outside the range is undefined.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        wrongType(key, "a number in range");
    return int64_t(truncated);
}

std::optional<QString> anyAsText(const Json &object, const char *key) {
    const Json *value = present(object, key);
    return value ? std::optional<QString>(json::text(*value)) : std::nullopt;
}

std::optional<bool> flag(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "a boolean");
    return value->get<bool>();
}

void requireNumberOrAbsent(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (value && !value->is_number())
        wrongType(key, "a number");
}

void requireTextFilters(const Json &object, std::initializer_list<const char *> keys) {
    const Json *filters = json::field(object, "filters");
    if (!filters || !filters->is_object())
        return;
    // The text read is discarded; the call is made for the exception it throws on a wrong type.
    for (const char *key : keys)
        text(*filters, key);
}

Json textOrNull(const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(); }

// For {"status": true, "data": {"current_page": 2, "data": [...]}} level is the outer data object,
// and page stays there because the inner data is a list. The pointers refer into top, so top must
// outlive the frame.
PageFrame frameOf(const Json &top) {
    const Json *data = json::field(top, "data");
    const Json *level = data && data->is_object() ? data : &top;
    const Json *inner = json::field(*level, "data");
    const Json *page = inner && inner->is_object() ? inner : level;
    return PageFrame{&top, level, page};
}

} // namespace call_json
