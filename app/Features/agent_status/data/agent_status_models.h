#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <optional>

// The body of POST "/operations/status/update": the chosen status's name and command.
struct UpdateStatusRequestBody {
    QString name;
    QString command;

    // {"name": …, "command": …}, keys in that order.
    Json toJson() const;
};

// The answer of GET "/user-status": {"success": …, "data": the agent's current status}. Only data is
// kept, as text (a number becomes its decimal text); absent when "data" is missing or null.
struct UserStatusResponse {
    std::optional<QString> data;

    static UserStatusResponse fromJson(const Json &json);
};
