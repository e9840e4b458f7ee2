/*
 * Turns the chosen status into the body of a write request and reads the server's answer about the
 * current status into optional text.
 */
#include "Features/agent_status/data/agent_status_models.h"

Json UpdateStatusRequestBody::toJson() const {
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["command"] = command.toStdString();
    return body;
}

UserStatusResponse UserStatusResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("the status answer is not an object");
    UserStatusResponse response;
    const Json *data = json::field(json, "data");
    if (!data || data->is_null())
        return response;
    // dump would keep the quotes around a string, so strings are taken directly: "Busy" gives
    // Busy, while the number 5 gives 5.
    if (data->is_string())
        response.data = QString::fromStdString(data->get<std::string>());
    else
        response.data = QString::fromStdString(data->dump()); // numbers and flags as their JSON text
    return response;
}
