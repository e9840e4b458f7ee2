#pragma once

#include "core/utils/json_utils.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The signed-in user as the permission answer names them.
struct User {
    std::optional<int64_t> id;
    std::optional<QString> name;
    std::optional<QString> email;

    // Strict: json::JsonError when a present value has another type.
    static User fromJson(const Json &json);
    Json toJson() const;
};

struct ResponseData {
    std::optional<User> user;
    std::optional<QStringList> roles;
    std::optional<QStringList> permissions;

    // Strict: json::JsonError when a present list holds anything but texts.
    static ResponseData fromJson(const Json &json);
    Json toJson() const;
};

// The answer of GET "/permissions". The server sends it flat ({"user", "roles", "permissions"}) or
// wrapped ({"status", "data", "message", "errors"}); both read into this one shape.
struct PermissionResponse {
    std::optional<bool> status;
    std::optional<ResponseData> data;
    std::optional<QString> message;
    std::optional<Json> errors;

    // Strict: json::JsonError when json is not an object or a part has the wrong type.
    static PermissionResponse fromJson(const Json &json);

    // data.permissions, or an empty list.
    QStringList permissionNames() const;
};
