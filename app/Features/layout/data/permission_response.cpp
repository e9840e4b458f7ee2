/*
 * Turns the server's permission answer from JSON into optional fields, and writes the user and
 * data parts back out. PermissionResponse::fromJson passes either the whole object or its "data"
 * member to ResponseData::fromJson, which reads the user and both lists. A missing key and a null
 * both end as an empty optional. A present value of the wrong type throws json::JsonError, so one
 * bad field rejects the whole answer.
 */
#include "Features/layout/data/permission_response.h"
#include "core/utils/whole_number.h"

namespace {

// An empty array comes back as an engaged but empty list, distinct from the nullopt of a missing
// or null key.
std::optional<QStringList> permissionTextList(const Json &object, std::string_view key) {
    const Json *value = json::field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_array())
        throw json::JsonError(std::string(key) + " is not a list");
    QStringList texts;
    for (const Json &element : *value) {
        if (!element.is_string())
            throw json::JsonError(std::string(key) + " holds a value that is not text");
        texts << QString::fromStdString(element.get<std::string>());
    }
    return texts;
}

std::optional<QString> permissionOptionalText(const Json &object, std::string_view key) {
    const Json *value = json::field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw json::JsonError(std::string(key) + " is not text");
    return QString::fromStdString(value->get<std::string>());
}

Json permissionTextsToJson(const std::optional<QStringList> &texts) {
    if (!texts)
        return nullptr;
    // Starting from an explicit array writes an empty list as [], so it stays distinct from the
    // null of an unset one.
    Json list = Json::array();
    for (const QString &text : *texts)
        list.push_back(text.toStdString());
    return list;
}

} // namespace

User User::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("user is not an object");
    User user;
    if (const Json *id = json::field(json, "id"); id && !id->is_null()) {
        if (!id->is_number())
            throw json::JsonError("id is not a number");
        const std::optional<int64_t> whole = json::wholeNumber(*id);
        if (!whole)
            throw json::JsonError("id is out of range");
        user.id = *whole;
    }
    user.name = permissionOptionalText(json, "name");
    user.email = permissionOptionalText(json, "email");
    return user;
}

Json User::toJson() const {
    // Both branches are spelled as Json because the conditional needs one common type. Unset
    // fields are written as null, which fromJson reads back as unset.
    return Json{
        {"id", id ? Json(*id) : Json(nullptr)}, {"name", json::textOrNull(name)}, {"email", json::textOrNull(email)}};
}

ResponseData ResponseData::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("data is not an object");
    ResponseData data;
    if (const Json *user = json::field(json, "user"); user && !user->is_null())
        data.user = User::fromJson(*user);
    data.roles = permissionTextList(json, "roles");
    data.permissions = permissionTextList(json, "permissions");
    return data;
}

Json ResponseData::toJson() const {
    return Json{{"user", user ? user->toJson() : Json(nullptr)},
                {"roles", permissionTextsToJson(roles)},
                {"permissions", permissionTextsToJson(permissions)}};
}

PermissionResponse PermissionResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("the permission answer is not an object");
    PermissionResponse response;
    // The flat form is told by both keys being present, whatever their values: {"user": null,
    // "permissions": ["phone"]} gives status true and a one-entry list. It carries no status of
    // its own, hence the fixed true, and message and errors stay unset. With either key missing,
    // the object is read as the wrapped form.
    if (json.contains("user") && json.contains("permissions")) {
        response.status = true;
        response.data = ResponseData::fromJson(json);
        return response;
    }
    if (const Json *status = json::field(json, "status"); status && !status->is_null()) {
        if (!status->is_boolean())
            throw json::JsonError("status is not a bool");
        response.status = status->get<bool>();
    }
    if (const Json *data = json::field(json, "data"); data && !data->is_null())
        response.data = ResponseData::fromJson(*data);
    response.message = permissionOptionalText(json, "message");
    if (const Json *errors = json::field(json, "errors"); errors && !errors->is_null()) {
        if (!errors->is_array())
            throw json::JsonError("errors is not a list");
        // Only the outer array is checked; the elements are kept as raw JSON, whatever their
        // types.
        response.errors = *errors;
    }
    return response;
}

QStringList PermissionResponse::permissionNames() const {
    if (!data || !data->permissions)
        return {};
    return *data->permissions;
}
