/*
 * Converts the sign-in JSON to typed models and back. LoginResponse::fromJson descends through
 * LoginData into the SIP, user, status, UI and settings models, using the small readers at the top
 * for single keys. An absent key or a null becomes an empty optional, while a value of the wrong
 * type throws JsonError, which stops the whole decoding however deep it occurs. The toJson methods
 * take the same path and write null for what is empty, so their keys are present whether or not
 * there is a value.
 */
#include "Features/auth_feature/data/models/login_response.h"
#include "core/utils/whole_number.h"

#include <QRegularExpression>

#include <array>
#include <string_view>

namespace {

using json::JsonError;

// Called first in each fromJson, before keys are looked up. The name in what goes into the error
// text, as in "sip is not an object".
void requireObject(const Json &value, std::string_view what) {
    if (!value.is_object())
        throw JsonError(std::string(what) + " is not an object");
}

// Makes a missing key and an explicit null look the same, so the readers built on it need only one
// test for both.
const Json *present(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// Being noreturn, it lets the readers go on to use the value after the check without an else
// branch.
[[noreturn]] void wrongType(const char *key, const char *expected) {
    throw JsonError(std::string("\"") + key + "\" is not " + expected);
}

std::optional<QString> readText(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "text");
    return QString::fromStdString(value->get<std::string>());
}

// Strict on purpose of type: 1 or "true" throws instead of being converted.
std::optional<bool> readBool(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "a boolean");
    return value->get<bool>();
}

// Numbers sent as text, such as "5", throw. A floating value passes the first check, and
// json::wholeNumber then decides whether it has an int64_t form.
std::optional<int64_t> readInteger(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongType(key, "a number");
    const std::optional<int64_t> whole = json::wholeNumber(*value);
    if (!whole)
        wrongType(key, "a number in range");
    return whole;
}

// Checks only that the value is a list. The elements keep their JSON form, so whoever reads them
// must check their types.
std::optional<Json> readList(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        wrongType(key, "a list");
    return *value;
}

template <typename Model>
std::optional<Model> readModel(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    return Model::fromJson(*value);
}

// An empty list gives an empty vector, which is distinct from nullopt for a missing one.
template <typename Model>
std::optional<std::vector<Model>> readModels(const Json &object, const char *key) {
    const auto list = readList(object, key);
    if (!list)
        return std::nullopt;
    std::vector<Model> models;
    // Elements do not pass through present(), so a null among them reaches fromJson and throws,
    // and one bad element rejects the whole list.
    for (const Json &element : *list)
        models.push_back(Model::fromJson(element));
    return models;
}

using json::readAnyAsText;
using json::textOrNull;

template <typename T>
Json plain(const std::optional<T> &value) {
    return value ? Json(*value) : Json(nullptr);
}

template <typename Model>
Json model(const std::optional<Model> &value) {
    return value ? value->toJson() : Json(nullptr);
}

template <typename Model>
Json models(const std::optional<std::vector<Model>> &values) {
    if (!values)
        return nullptr;
    // Starts as an explicit array because a default Json is null, which would turn an empty vector
    // into null on writing.
    Json list = Json::array();
    for (const Model &value : *values)
        list.push_back(value.toJson());
    return list;
}

// Selects the reader for a profile key: readInteger or readText.
enum class UserField { integer, text };

// One row of the profile table. To add a key, add its row and raise the array size as well: a size
// larger than the number of rows would leave entries with a null name, which UserInfo::fromJson
// would use as a key.
struct UserKey {
    const char *name;
    UserField kind;
};

// The writing order of the profile.
constexpr std::array<UserKey, 34> userKeys{{
    {"id", UserField::integer},
    {"email", UserField::text},
    {"created_at", UserField::text},
    {"updated_at", UserField::text},
    {"is_active", UserField::integer},
    {"first_name", UserField::text},
    {"last_name", UserField::text},
    {"title", UserField::text},
    {"department", UserField::text},
    {"office_phone", UserField::text},
    {"mobile_phone", UserField::text},
    {"home_phone", UserField::text},
    {"signature", UserField::text},
    {"fax", UserField::text},
    {"secondary_email", UserField::text},
    {"left_panel_hide", UserField::integer},
    {"theme", UserField::text},
    {"address_country", UserField::text},
    {"address_state", UserField::text},
    {"address_city", UserField::text},
    {"address_postal_code", UserField::text},
    {"address_street", UserField::text},
    {"time_format_id", UserField::integer},
    {"date_format_id", UserField::integer},
    {"time_zone", UserField::text},
    {"profile_pic_conf", UserField::text},
    {"profile_image_path", UserField::text},
    {"language_id", UserField::integer},
    {"access_to_all_entity", UserField::integer},
    {"name", UserField::text},
    {"company_id", UserField::integer},
    {"provider", UserField::text},
    {"provider_id", UserField::text},
    {"api_key", UserField::text},
}};

// Trimming comes first because the pattern is anchored at the start and would miss a scheme behind
// a space. Only http and https are removed, in upper or lower case; another scheme, a port or a
// path stays.
QString withoutHttpScheme(QString host) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    host = host.trimmed();
    if (!host.isEmpty())
        host.remove(scheme);
    return host;
}

} // namespace

// Writes all three keys even when a value is empty, which is then sent as "" and not left out.
Json LoginRequestBody::toJson() const {
    return Json{
        {"email", email.toStdString()}, {"password", password.toStdString()}, {"fcm_token", fcmToken.toStdString()}};
}

// The extension and pbx_url go through readAnyAsText, since readText would throw on an extension
// sent as the number 101.
SipInfo SipInfo::fromJson(const Json &json) {
    requireObject(json, "sip");
    SipInfo sip;
    sip.sipCommunicationType = readText(json, "sip_communication_type");
    sip.registerUrl = readText(json, "register_url");
    sip.extension = readAnyAsText(json, "extension");
    sip.sipPassword = readText(json, "sip_password");
    // Only this value loses its scheme; register_url and socket_url are kept as received.
    if (auto pbx = readAnyAsText(json, "pbx_url"))
        sip.pbxUrl = withoutHttpScheme(*pbx);
    sip.socketUrl = readText(json, "socket_url");
    sip.callerInfoUrl = readText(json, "caller_info_url");
    return sip;
}

Json SipInfo::toJson() const {
    return Json{{"sip_communication_type", textOrNull(sipCommunicationType)},
                {"register_url", textOrNull(registerUrl)},
                {"extension", textOrNull(extension)},
                {"sip_password", textOrNull(sipPassword)},
                {"pbx_url", textOrNull(pbxUrl)},
                {"socket_url", textOrNull(socketUrl)},
                {"caller_info_url", textOrNull(callerInfoUrl)}};
}

// Driven by userKeys: a key outside the table is dropped, and a table key the server left out is
// stored as null.
UserInfo UserInfo::fromJson(const Json &json) {
    requireObject(json, "user");
    UserInfo user;
    for (const UserKey &key : userKeys) {
        if (key.kind == UserField::integer)
            user.fields_[key.name] = plain(readInteger(json, key.name));
        else
            user.fields_[key.name] = textOrNull(readText(json, key.name));
    }
    return user;
}

// Gives nullopt for an unknown key, a null or an integer field, so asking for "id" as text yields
// nothing instead of throwing.
std::optional<QString> UserInfo::text(const char *key) const {
    const Json *value = present(fields_, key);
    return value && value->is_string() ? std::optional<QString>(QString::fromStdString(value->get<std::string>()))
                                       : std::nullopt;
}

std::optional<int64_t> UserInfo::number(const char *key) const {
    const Json *value = present(fields_, key);
    return value && value->is_number_integer() ? std::optional<int64_t>(value->get<int64_t>()) : std::nullopt;
}

// The values fill the members by position, so their order here must follow the declaration order
// of Status.
Status Status::fromJson(const Json &json) {
    requireObject(json, "status");
    return Status{readText(json, "name"), readText(json, "command"), readText(json, "color"), readText(json, "icon")};
}

Json Status::toJson() const {
    return Json{{"name", textOrNull(name)},
                {"command", textOrNull(command)},
                {"color", textOrNull(color)},
                {"icon", textOrNull(icon)}};
}

ScreenHome ScreenHome::fromJson(const Json &json) {
    requireObject(json, "screen_home");
    return ScreenHome{readText(json, "last_login")};
}

Json ScreenHome::toJson() const { return Json{{"last_login", textOrNull(lastLogin)}}; }

UiConstructor UiConstructor::fromJson(const Json &json) {
    requireObject(json, "ui_constructor");
    return UiConstructor{readText(json, "screen_after_login"), readModel<ScreenHome>(json, "screen_home"),
                         readBool(json, "show_cid")};
}

Json UiConstructor::toJson() const {
    return Json{{"screen_after_login", textOrNull(screenAfterLogin)},
                {"screen_home", model(screenHome)},
                {"show_cid", plain(showCid)}};
}

SettingsOption SettingsOption::fromJson(const Json &json) {
    requireObject(json, "settings option");
    SettingsOption option;
    // The id is kept as raw JSON, so a number and a text are both accepted and written back in the
    // type they came in.
    if (const Json *id = present(json, "id"))
        option.id = *id;
    option.name = readText(json, "name");
    return option;
}

Json SettingsOption::toJson() const { return Json{{"id", id.value_or(Json(nullptr))}, {"name", textOrNull(name)}}; }

SettingsItem SettingsItem::fromJson(const Json &json) {
    requireObject(json, "settings item");
    SettingsItem item;
    item.key = readText(json, "key");
    // A setting's value may have any type, so it is stored unchecked and its reader tests the
    // type, as autoAnswerSetting does.
    if (const Json *value = present(json, "value"))
        item.value = *value;
    item.options = readModels<SettingsOption>(json, "options");
    return item;
}

Json SettingsItem::toJson() const {
    return Json{{"key", textOrNull(key)}, {"value", value.value_or(Json(nullptr))}, {"options", models(options)}};
}

// Tells "not configured" from "off": nullopt means there are no settings or no such item. The
// first item with the key decides, and a value that is missing or not a boolean, such as the text
// "true", counts as false.
std::optional<bool> LoginData::autoAnswerSetting() const {
    if (!settings)
        return std::nullopt;
    for (const SettingsItem &item : *settings) {
        if (item.key == QLatin1String("autoAnswer"))
            return item.value && item.value->is_boolean() && item.value->get<bool>();
    }
    return std::nullopt;
}

// Each section may be absent, but one that is present must be well formed, or the whole sign-in
// answer fails to decode.
LoginData LoginData::fromJson(const Json &json) {
    requireObject(json, "data");
    LoginData data;
    data.accessToken = readText(json, "access_token");
    data.sip = readModel<SipInfo>(json, "sip");
    data.user = readModel<UserInfo>(json, "user");
    data.statuses = readModels<Status>(json, "statuses");
    data.uiConstructor = readModel<UiConstructor>(json, "ui_constructor");
    data.settings = readModels<SettingsItem>(json, "settings");
    return data;
}

Json LoginData::toJson() const {
    return Json{{"access_token", textOrNull(accessToken)},
                {"sip", model(sip)},
                {"user", model(user)},
                {"statuses", models(statuses)},
                {"ui_constructor", model(uiConstructor)},
                {"settings", models(settings)}};
}

// No key is required: an empty object decodes to a response with all fields empty, so callers must
// test the optionals before use.
LoginResponse LoginResponse::fromJson(const Json &json) {
    requireObject(json, "sign-in answer");
    LoginResponse response;
    response.status = readBool(json, "status");
    response.data = readModel<LoginData>(json, "data");
    response.message = readList(json, "message");
    response.errors = readList(json, "errors");
    return response;
}

// The message and errors lists are written back as they were received, because decoding left their
// elements untouched.
Json LoginResponse::toJson() const {
    return Json{{"status", plain(status)},
                {"data", model(data)},
                {"message", message.value_or(Json(nullptr))},
                {"errors", errors.value_or(Json(nullptr))}};
}
