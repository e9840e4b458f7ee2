/*
 * Converts between an error's JSON body and the model, treating an absent field and an explicit
 * null alike as no value.
 */
#include "core/networking/api_error_model.h"
#include "core/utils/whole_number.h"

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
        // A number written as text, such as "5", is rejected even when the message is good.
        if (!code->is_number())
            throw json::JsonError("\"code\" is not a number");
        const std::optional<int64_t> whole = json::wholeNumber(*code);
        if (!whole)
            throw json::JsonError("\"code\" is out of range");
        model.code = *whole;
    }
    return model;
}

Json ApiErrorModel::toJson() const {
    Json json = Json::object();
    // Unset fields are written as null rather than left out; fromJson reads null back as unset.
    json["message"] = message ? Json(message->toStdString()) : Json(nullptr);
    json["code"] = code ? Json(*code) : Json(nullptr);
    return json;
}
