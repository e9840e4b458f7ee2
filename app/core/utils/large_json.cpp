#include "core/utils/large_json.h"

#include <simdjson.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace json {

namespace {

// Objects up to this many members look a repeated key up by scanning; larger ones through a hash map, so
// an agent table of a thousand members stays linear.
constexpr size_t scannedMembers = 16;

Json treeOf(simdjson::dom::element element);

// A repeated key keeps its first place and takes the last value, as nlohmann's parser does.
Json objectOf(simdjson::dom::object object) {
    Json out = Json::object();
    auto &members = out.get_ref<Json::object_t &>();
    auto at = [&members](size_t i) -> auto & { return *(members.begin() + std::ptrdiff_t(i)); };
    members.reserve(object.size()); // no reallocation below: the key views in places stay valid
    std::unordered_map<std::string_view, size_t> places;
    for (const simdjson::dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        std::optional<size_t> place;
        if (members.size() < scannedMembers) {
            for (size_t i = 0; i < members.size(); ++i)
                if (at(i).first == key)
                    place = i;
        } else {
            if (places.empty())
                for (size_t i = 0; i < members.size(); ++i)
                    places.emplace(at(i).first, i);
            if (const auto found = places.find(key); found != places.end())
                place = found->second;
        }
        if (place) {
            at(*place).second = treeOf(member.value);
            continue;
        }
        members.emplace_back(std::string(key), treeOf(member.value));
        if (!places.empty())
            places.emplace(members.back().first, members.size() - 1);
    }
    return out;
}

Json treeOf(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::OBJECT:
        return objectOf(element.get_object().value_unsafe());
    case Type::ARRAY: {
        const simdjson::dom::array list = element.get_array().value_unsafe();
        Json out = Json::array();
        auto &items = out.get_ref<Json::array_t &>();
        items.reserve(list.size());
        for (const simdjson::dom::element item : list)
            items.push_back(treeOf(item));
        return out;
    }
    case Type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case Type::INT64:
        return Json(element.get_int64().value_unsafe());
    case Type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case Type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        return Json();
    }
    return Json();
}

} // namespace

std::optional<Json> tryParseLarge(const QByteArray &text) {
    // One parser per call: a worker thread shares nothing.
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS)
        return tryParse(std::string_view(text.constData(), size_t(text.size())));
    return treeOf(root);
}

} // namespace json
