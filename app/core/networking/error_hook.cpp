#include "core/networking/error_hook.h"

#include "core/networking/log_redaction.h"

ErrorHook::ErrorHook(std::function<bool(const HttpRequest &)> isCurrentSession,
                     std::function<void(const QString &reason)> startForcedSignOut)
    : isCurrentSession_(std::move(isCurrentSession)), startForcedSignOut_(std::move(startForcedSignOut)) {}

void ErrorHook::onError(HttpException &failure) {
    const auto &response = failure.response();
    if (response && response->statusCode == 401 && isCurrentSession_(failure.request()))
        startForcedSignOut_(QStringLiteral("Received 401 from ") + redaction::urlForLog(failure.request().url));
    if (!response || response->body.isEmpty())
        return;
    const auto body = json::tryParse(response->body.toStdString());
    if (!body || !body->is_object())
        return;
    ApiErrorModel model;
    try {
        model = ApiErrorModel::fromJson(*body);
    } catch (const json::JsonError &) {
        return; // a "message" that is not text or a "code" that is not a number: the client's own failure stays
    }
    // Every holder words its failure from this text, so a body without a message says which status came
    // back rather than leaving nothing after the holder's colon.
    if (!model.message || model.message->trimmed().isEmpty())
        model.message = failedStatusText(response->statusCode);
    const QString text = *model.message;
    failure = HttpException(failure.kind(), failure.request(), failure.response(), text, std::move(model));
}
