#pragma once

#include "core/utils/json_utils.h"

#include <QString>

namespace dashboard {

// The JSON body of POST "/operations/status/update": {"name", "command"}, in that order.
struct UpdateStatusRequestBody {
    QString name;
    QString command;

    Json toJson() const;
};

// What the dashboard keeps of a status update's answer.
struct UpdateStatusResponse {
    QString status;
    QString message;

    // Strict: json::JsonError unless both "status" and "message" are text.
    static UpdateStatusResponse fromJson(const Json &json);
    Json toJson() const;
};

} // namespace dashboard
