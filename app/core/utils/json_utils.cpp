/*
 * Reads JSON in a strict and a lenient manner over one shared lookup, field. The require functions
 * throw JsonError when a field is absent or of another kind, while the read functions convert what
 * they can, numbers and bools through asInt, asDouble and asBool, and otherwise give the fallback
 * or nullopt. A wrong type therefore stops a strict caller and goes unnoticed by a lenient one.
 * Pointers and references handed back point into the given object, which must outlive them.
 */
#include "core/utils/json_utils.h"

#include "core/utils/whole_number.h"

#include <cmath>
#include <limits>
#include <string>

namespace json {

Json parse(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &e) {
        // Callers then have one exception type to catch, not the library's own.
        throw JsonError(e.what());
    }
}

std::optional<Json> tryParse(std::string_view text) {
    // The last argument turns exceptions off, so malformed text gives a discarded value instead.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString text(const Json &value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Without this case dump would give the word "null".
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

std::optional<int64_t> wholeNumber(double value) {
    // The fraction is dropped toward zero: 7.9 gives 7 and -7.9 gives -7.
    const double whole = std::trunc(value);
    // -2^63 fits and 2^63 does not; every double in between converts exactly.
    if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return int64_t(whole);
}

std::optional<int64_t> wholeNumber(const Json &value) {
    // An unsigned number also counts as an integer, so it is tested first; 2^63 would otherwise
    // come out negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        return number <= uint64_t(std::numeric_limits<int64_t>::max()) ? std::optional<int64_t>(int64_t(number))
                                                                       : std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float())
        return wholeNumber(value.get<double>());
    return std::nullopt;
}

const Json *field(const Json &object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> readAnyAsText(const Json &object, std::string_view key) {
    const Json *value = field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return text(*value);
}

Json textOrNull(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(); }

namespace {

const Json &required(const Json &object, std::string_view key) {
    // A field that is present but null passes here; the caller's kind check then refuses it, so
    // the error speaks of the wrong kind and not of a missing field.
    const Json *value = field(object, key);
    if (!value)
        throw JsonError("missing field \"" + std::string(key) + "\"");
    return *value;
}

[[noreturn]] void wrongKind(std::string_view key, const char *kind) {
    throw JsonError("field \"" + std::string(key) + "\" is not " + kind);
}

std::optional<int64_t> asInt(const Json &v) {
    if (v.is_number_integer())
        return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The largest int64_t rounds up to 2^63 as a double, and that no longer fits, hence the
        // strict comparison at the upper end.
        if (std::isfinite(d) && d >= double(std::numeric_limits<int64_t>::min()) &&
            d < double(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        bool ok = false;
        const QString s = QString::fromStdString(v.get<std::string>()).trimmed();
        const qlonglong n = s.toLongLong(&ok);
        if (ok)
            return n;
        // Text that is no plain integer gets a second try as a double: "12.7" gives 12 and "1e3"
        // gives 1000. The bound of 9.2e18 stays just under 2^63, about 9.223e18.
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && std::abs(d) < 9.2e18)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> asDouble(const Json &v) {
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<bool> asBool(const Json &v) {
    if (v.is_boolean())
        return v.get<bool>();
    // Of the numbers only the integers 0 and 1 count: 2 or 1.0 gives nullopt, and readBool then
    // returns its fallback.
    if (v.is_number_integer()) {
        const auto n = v.get<int64_t>();
        if (n == 0 || n == 1)
            return n == 1;
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>()).trimmed().toLower();
        if (s == u"true" || s == u"1")
            return true;
        if (s == u"false" || s == u"0")
            return false;
    }
    return std::nullopt;
}

} // namespace

QString requireString(const Json &object, std::string_view key) {
    const Json &v = required(object, key);
    if (!v.is_string())
        wrongKind(key, "a string");
    return QString::fromStdString(v.get<std::string>());
}

int64_t requireInt(const Json &object, std::string_view key) {
    const Json &v = required(object, key);
    // The way the number was written decides: 7 passes and 7.0 is refused, although readInt takes
    // both.
    if (!v.is_number_integer())
        wrongKind(key, "an integer");
    return v.get<int64_t>();
}

double requireDouble(const Json &object, std::string_view key) {
    const Json &v = required(object, key);
    // Integers pass too: 5 comes back as 5.0.
    if (!v.is_number())
        wrongKind(key, "a number");
    return v.get<double>();
}

bool requireBool(const Json &object, std::string_view key) {
    const Json &v = required(object, key);
    if (!v.is_boolean())
        wrongKind(key, "a bool");
    return v.get<bool>();
}

const Json &requireObject(const Json &object, std::string_view key) {
    const Json &v = required(object, key);
    if (!v.is_object())
        wrongKind(key, "an object");
    return v;
}

const Json &requireArray(const Json &object, std::string_view key) {
    const Json &v = required(object, key);
    if (!v.is_array())
        wrongKind(key, "an array");
    return v;
}

std::optional<QString> readOptionalString(const Json &object, std::string_view key) {
    const Json *v = field(object, key);
    // Unlike in readAnyAsText, an object or array counts as unreadable here and does not come back
    // as JSON text.
    if (!v || v->is_null() || v->is_object() || v->is_array())
        return std::nullopt;
    return text(*v);
}

QString readString(const Json &object, std::string_view key, const QString &fallback) {
    // An empty string is a value, so it does not give way to the fallback.
    return readOptionalString(object, key).value_or(fallback);
}

std::optional<int64_t> readOptionalInt(const Json &object, std::string_view key) {
    const Json *v = field(object, key);
    return v ? asInt(*v) : std::nullopt;
}

int64_t readInt(const Json &object, std::string_view key, int64_t fallback) {
    return readOptionalInt(object, key).value_or(fallback);
}

double readDouble(const Json &object, std::string_view key, double fallback) {
    const Json *v = field(object, key);
    return v ? asDouble(*v).value_or(fallback) : fallback;
}

bool readBool(const Json &object, std::string_view key, bool fallback) {
    const Json *v = field(object, key);
    return v ? asBool(*v).value_or(fallback) : fallback;
}

} // namespace json
