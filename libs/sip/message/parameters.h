#pragma once

// An ordered list of ";name[=value]" parameters as they appear on URIs and header values.
// Names compare case-insensitively. Values are stored decoded: a quoted value keeps
// quoted == true so it is written back in quotes; URI parameter values are unescaped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::sip {

struct Parameter {
    std::string name;
    std::optional<std::string> value; // absent for flag parameters such as ";lr" or ";rport"
    bool quoted = false;

    bool operator==(const Parameter &) const = default;
};

class Parameters {
public:
    bool empty() const { return _items.empty(); }
    std::size_t size() const { return _items.size(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    const Parameter &operator[](std::size_t i) const { return _items[i]; }

    bool has(std::string_view name) const { return find(name) != nullptr; }
    const Parameter *find(std::string_view name) const;
    // The value of a parameter; nullopt when it is absent or has no value.
    std::optional<std::string_view> value(std::string_view name) const;

    // Replaces the first parameter of that name (keeping its position) or appends one.
    void set(std::string_view name, std::optional<std::string_view> value = std::nullopt, bool quoted = false);
    void append(Parameter p) {
        if (_items.empty())
            _items.reserve(4); // most lists have a few entries; saves the regrowth steps
        _items.push_back(std::move(p));
    }
    void remove(std::string_view name);
    void clear() { _items.clear(); }

    bool operator==(const Parameters &) const = default;

private:
    std::vector<Parameter> _items;
};

} // namespace kivora::sip
