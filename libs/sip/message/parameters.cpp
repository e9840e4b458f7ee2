/*
 * Looks up and edits parameters by scanning the list in order, ignoring ASCII case in names; find
 * and set act on the first match, while remove takes out every match, including duplicates added
 * through append.
 */
#include "libs/sip/message/parameters.h"

#include "libs/sip/message/sip_grammar.h"

#include <algorithm>

namespace kivora::sip {

const Parameter *Parameters::find(std::string_view name) const {
    for (const auto &p : _items)
        if (grammar::iequals(p.name, name))
            return &p;
    return nullptr;
}

std::optional<std::string_view> Parameters::value(std::string_view name) const {
    const Parameter *p = find(name);
    if (!p || !p->value)
        return std::nullopt;
    return std::string_view(*p->value);
}

void Parameters::set(std::string_view name, std::optional<std::string_view> value, bool quoted) {
    // Copied before the scan, so the arguments may view into this list's own strings without being
    // overwritten midway.
    Parameter p{std::string(name), value ? std::optional<std::string>(std::string(*value)) : std::nullopt, quoted};
    for (auto &existing : _items) {
        if (grammar::iequals(existing.name, name)) {
            existing = std::move(p);
            return;
        }
    }
    _items.push_back(std::move(p));
}

void Parameters::remove(std::string_view name) {
    std::erase_if(_items, [name](const Parameter &p) { return grammar::iequals(p.name, name); });
}

} // namespace kivora::sip
