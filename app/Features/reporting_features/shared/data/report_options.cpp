/*
 * Turns the JSON answers that list groups and agents into plain structs and back. The small
 * readers treat an absent key and an explicit null alike, as an empty optional, and throw
 * json::JsonError on a value of the wrong kind; the fromJson methods are put together from them,
 * so one bad field rejects the whole answer. The list itself is read more loosely: a missing or
 * misshapen one becomes an empty optional.
 */
#include "Features/reporting_features/shared/data/report_options.h"

#include "core/utils/whole_number.h"

namespace {

const Json *presentOption(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// A JSON number, any fraction cut off; one beyond 64 bits is unreadable.
std::optional<int64_t> optionId(const Json &object) {
    const Json *value = presentOption(object, "id");
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw json::JsonError("option id is not a number");
    const std::optional<int64_t> id = json::wholeNumber(*value);
    // An unreadable number throws instead of giving nullopt, so that nullopt keeps one meaning:
    // the id was absent or null.
    if (!id)
        throw json::JsonError("option id is out of range");
    return id;
}

std::optional<QString> optionText(const Json &object, const char *key) {
    const Json *value = presentOption(object, key);
    if (!value)
        return std::nullopt;
    // Nothing is converted: a name of 5 throws, while a name of "" is a present, empty text and
    // stays distinct from nullopt.
    if (!value->is_string())
        throw json::JsonError(std::string("option field is not a text: ") + key);
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> optionFlag(const Json &object, const char *key) {
    const Json *value = presentOption(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw json::JsonError(std::string("option field is not a boolean: ") + key);
    return value->get<bool>();
}

// Elements that are not objects are skipped, so [{"id": 1}, null, 7] gives one entry, but an
// object with a bad field throws and ends the whole read. An empty array gives an empty list, not
// nullopt.
template <typename Entry>
std::optional<QList<Entry>> optionEntries(const Json *list) {
    if (!list || !list->is_array())
        return std::nullopt;
    QList<Entry> entries;
    for (const Json &element : *list)
        if (element.is_object())
            entries << Entry::fromJson(element);
    return entries;
}

// The list under data: data itself when it is a list, else data's key (or fallbackKey when key is absent).
template <typename Entry>
std::optional<QList<Entry>> optionList(const Json &answer, const char *key, const char *fallbackKey) {
    const Json *data = json::field(answer, "data");
    if (!data)
        return std::nullopt;
    if (data->is_array())
        return optionEntries<Entry>(data);
    if (!data->is_object())
        return std::nullopt;
    const Json *list = presentOption(*data, key);
    // A null under key also leads to fallbackKey. A value of another kind, such as a text, counts
    // as found: the fallback is not tried and the result is nullopt.
    if (!list && fallbackKey)
        list = presentOption(*data, fallbackKey);
    return optionEntries<Entry>(list);
}

// Keeps the difference between no list, written as null, and an empty one, written as [].
template <typename Entry>
Json optionListJson(const std::optional<QList<Entry>> &entries) {
    if (!entries)
        return nullptr;
    Json list = Json::array();
    for (const Entry &entry : *entries)
        list.push_back(entry.toJson());
    return list;
}

Json optionIdJson(const std::optional<int64_t> &id) { return id ? Json(*id) : Json(nullptr); }
Json optionFlagJson(const std::optional<bool> &flag) { return flag ? Json(*flag) : Json(nullptr); }

} // namespace

Group Group::fromJson(const Json &json) { return Group{optionId(json), optionText(json, "name")}; }

Json Group::toJson() const { return Json{{"id", optionIdJson(id)}, {"name", json::textOrNull(name)}}; }

AgentUser AgentUser::fromJson(const Json &json) {
    return AgentUser{optionId(json), optionText(json, "name"), optionText(json, "email")};
}

Json AgentUser::toJson() const {
    return Json{{"id", optionIdJson(id)}, {"name", json::textOrNull(name)}, {"email", json::textOrNull(email)}};
}

GroupsResponse GroupsResponse::fromJson(const Json &json) {
    GroupsResponse response;
    response.groups = optionList<Group>(json, "groups", nullptr);
    // The flag is only stored: an answer with success false still yields its groups and does not
    // throw.
    response.success = optionFlag(json, "success");
    response.message = optionText(json, "message");
    return response;
}

Json GroupsResponse::toJson() const {
    // The doubled braces around "groups" make an object with one key; a single pair would become
    // an array of two elements.
    return Json{{"success", optionFlagJson(success)},
                {"data", {{"groups", optionListJson(groups)}}},
                {"message", json::textOrNull(message)}};
}

AgentUserResponse AgentUserResponse::fromJson(const Json &json) {
    AgentUserResponse response;
    response.agents = optionList<AgentUser>(json, "agents", "users");
    response.success = optionFlag(json, "success");
    response.message = optionText(json, "message");
    return response;
}

Json AgentUserResponse::toJson() const {
    return Json{{"success", optionFlagJson(success)},
                {"data", {{"agents", optionListJson(agents)}}},
                {"message", json::textOrNull(message)}};
}
