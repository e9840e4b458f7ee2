/*
 * Decodes the answer to a status update and sorts it: a body that is not a JSON object counts as
 * success, while an explicit false in either of two flags makes a failure with the server's text
 * or a fixed one.
 */
#include "core/networking/status_post_outcome.h"

namespace status_post_detail {

const Json *refusingFlag(const Json &body) {
    for (const char *flag : {"status", "success"}) {
        const Json *value = json::field(body, flag);
        // Only a JSON boolean refuses: "status": "false" or "status": 0 passes as success.
        if (value && value->is_boolean() && !value->get<bool>())
            return value;
    }
    return nullptr;
}

} // namespace status_post_detail

using namespace status_post_detail;

ApiResult<Json> statusPostOutcome(const HttpResponse &response) {
    std::optional<Json> body = json::tryParse(response.body.toStdString());
    if (!body || !body->is_object())
        return ApiResult<Json>::success(Json::object());
    if (!refusingFlag(*body))
        return ApiResult<Json>::success(std::move(*body));
    ApiErrorModel refusal{QStringLiteral("Status update refused"), int64_t(response.statusCode)};
    const Json *message = json::field(*body, "message");
    if (message && message->is_string() && !message->get<std::string>().empty())
        refusal.message = QString::fromStdString(message->get<std::string>());
    return ApiResult<Json>::failure(std::move(refusal));
}
