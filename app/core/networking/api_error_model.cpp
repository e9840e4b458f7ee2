#include "core/networking/api_error_model.h"

ApiErrorModel ApiErrorModel::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("error body is not an object");
    ApiErrorModel model;
    if (const Json *message = json::field(json, "message"); message && !message->is_null()) {
        if (!message->is_string())
            throw json::JsonError("\"message\" is not text");
        model.message = QString::fromStdString(message->get<std::string>());
    }
    if (const Json *code = json::field(json, "code"); code && !code->is_null()) {
        if (!code->is_number())
            throw json::JsonError("\"code\" is not a number");
        model.code = code->is_number_float() ? static_cast<int64_t>(code->get<double>()) : code->get<int64_t>();
    }
    return model;
}

Json ApiErrorModel::toJson() const {
    Json json = Json::object();
    json["message"] = message ? Json(message->toStdString()) : Json(nullptr);
    json["code"] = code ? Json(*code) : Json(nullptr);
    return json;
}
