#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace kivora::engine {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<std::string, EncodableValue>;

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList, EncodableMap>;

// A value that can cross a method channel. Map keys are always strings.
// It holds its variant rather than deriving from it, so comparisons of the recursive
// type never reach std::variant's own (self-referential) operators.
class EncodableValue {
public:
    EncodableValue() = default;
    EncodableValue(const char *text) : value_(std::string(text)) {}

    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, EncodableValue> && std::is_constructible_v<EncodableVariant, T>)
        EncodableValue(T &&value)
        : value_(std::forward<T>(value)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }

    template <typename T>
    const T &as() const {
        return std::get<T>(value_);
    }

    const EncodableVariant &variant() const { return value_; }

    // The map entry for key, or nullptr when this is not a map or has no such key.
    const EncodableValue *find(const std::string &key) const {
        if (!is<EncodableMap>())
            return nullptr;
        const auto &map = as<EncodableMap>();
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }

    friend bool operator==(const EncodableValue &a, const EncodableValue &b) { return a.value_ == b.value_; }

private:
    EncodableVariant value_;
};

} // namespace kivora::engine
