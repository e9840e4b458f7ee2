#pragma once

#include "core/networking/http_client.h"

#include <QString>

#include <functional>

// The shared client's error hook: a 401 to a request of the current session starts the forced sign-out
// (without waiting for it), and an error body that is a JSON object becomes the failure's ApiErrorModel. The
// failure's text, and the model's message, are the server's "message" when it has one, otherwise
// "Request failed with status: N"; a body that is no JSON object leaves the client's own failure, which
// says the same.
class ErrorHook : public HttpInterceptor {
public:
    // isCurrentSession tells whether a request carried the token that is still stored, so a late 401
    // from an earlier session cannot end a new one.
    ErrorHook(std::function<bool(const HttpRequest &)> isCurrentSession,
              std::function<void(const QString &reason)> startForcedSignOut);

    void onError(HttpException &failure) override;

private:
    std::function<bool(const HttpRequest &)> isCurrentSession_;
    std::function<void(const QString &)> startForcedSignOut_;
};
