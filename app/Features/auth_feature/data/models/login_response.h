#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The sign-in exchange. Every field is optional (absent or null gives none); reading is strict: a value of
// another JSON type anywhere makes the whole answer unreadable (json::JsonError). Writing gives the same
// keys in the same order, absent fields as null.

struct LoginRequestBody {
    QString email;
    QString password;
    QString fcmToken;

    Json toJson() const;
};

struct SipInfo {
    std::optional<QString> sipCommunicationType;
    std::optional<QString> registerUrl;
    std::optional<QString> extension; // a number is taken as its decimal text
    std::optional<QString> sipPassword;
    std::optional<QString> pbxUrl; // trimmed, without a leading http:// or https://
    std::optional<QString> socketUrl;
    std::optional<QString> callerInfoUrl;

    static SipInfo fromJson(const Json &json);
    Json toJson() const;
};

// The agent's profile: 34 keys, of which the client uses the names and the e-mail address. Kept as a
// validated object in the writing order, absent keys as null.
class UserInfo {
public:
    static UserInfo fromJson(const Json &json);
    Json toJson() const { return fields_; }

    std::optional<QString> text(const char *key) const;
    std::optional<int64_t> number(const char *key) const;
    std::optional<QString> firstName() const { return text("first_name"); }
    std::optional<QString> lastName() const { return text("last_name"); }
    std::optional<QString> email() const { return text("email"); }

private:
    Json fields_ = Json::object();
};

struct Status {
    std::optional<QString> name;
    std::optional<QString> command;
    std::optional<QString> color;
    std::optional<QString> icon;

    static Status fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Status &) const = default;
};

struct ScreenHome {
    std::optional<QString> lastLogin;

    static ScreenHome fromJson(const Json &json);
    Json toJson() const;
};

struct UiConstructor {
    std::optional<QString> screenAfterLogin;
    std::optional<ScreenHome> screenHome;
    std::optional<bool> showCid;

    static UiConstructor fromJson(const Json &json);
    Json toJson() const;
};

struct SettingsOption {
    std::optional<Json> id;
    std::optional<QString> name;

    static SettingsOption fromJson(const Json &json);
    Json toJson() const;
};

struct SettingsItem {
    std::optional<QString> key;
    std::optional<Json> value;
    std::optional<std::vector<SettingsOption>> options;

    static SettingsItem fromJson(const Json &json);
    Json toJson() const;
};

struct LoginData {
    std::optional<QString> accessToken;
    std::optional<SipInfo> sip;
    std::optional<UserInfo> user;
    std::optional<std::vector<Status>> statuses;
    std::optional<UiConstructor> uiConstructor;
    std::optional<std::vector<SettingsItem>> settings;

    // The first "autoAnswer" item decides: true only for the JSON boolean true; none without such an item.
    std::optional<bool> autoAnswerSetting() const;

    static LoginData fromJson(const Json &json);
    Json toJson() const;
};

struct LoginResponse {
    std::optional<bool> status;
    std::optional<LoginData> data;
    std::optional<Json> message;
    std::optional<Json> errors;

    static LoginResponse fromJson(const Json &json);
    Json toJson() const;
};
