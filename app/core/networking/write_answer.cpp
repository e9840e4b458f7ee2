/*
 * Turns the body of a completed write into a result: it decodes the body leniently, looks for a
 * flag set to false, and gives a failure the server's own text or the caller's fallback.
 */
#include "core/networking/write_answer.h"

namespace {

bool saysFailed(const Json &body, const char *key) {
    const Json *flag = json::field(body, key);
    return flag && flag->is_boolean() && !flag->get<bool>();
}

} // namespace

QString serverMessageOf(const Json &body) {
    const Json *message = body.is_object() ? json::field(body, "message") : nullptr;
    if (!message)
        return {};
    if (message->is_string())
        return QString::fromStdString(message->get<std::string>());
    // The first string wins even when it is empty, and entries of other types are skipped: [1,
    // "x"] gives "x".
    if (message->is_array()) {
        for (const Json &entry : *message) {
            if (entry.is_string())
                return QString::fromStdString(entry.get<std::string>());
        }
    }
    return {};
}

ApiResult<Json> judgeWriteAnswer(const HttpResponse &response, const QString &refusalText) {
    Json body = nullptr;
    if (!response.body.trimmed().isEmpty()) {
        try {
            body = response.json();
        } catch (const json::JsonError &) {
            body = nullptr; // a write's confirmation need not be JSON
        }
    }
    // The object check comes first, so arrays, plain values and the null of an unreadable body
    // count as success.
    if (body.is_object() && (saysFailed(body, "success") || saysFailed(body, "status"))) {
        const QString message = serverMessageOf(body);
        // A blank message says no more than none.
        return ApiResult<Json>::failure(
            ApiErrorModel{message.trimmed().isEmpty() ? refusalText : message, response.statusCode});
    }
    return ApiResult<Json>::success(std::move(body));
}
