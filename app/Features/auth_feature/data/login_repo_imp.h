#pragma once

#include "Features/auth_feature/data/models/login_response.h"
#include "core/networking/api_result.h"

#include <QCoroTask>

#include <optional>

class ApiService;

// Posts the credentials and turns every outcome into a LoginResponse or the ApiErrorModel the sign-in
// screen shows.
class LoginRepoImp {
public:
    explicit LoginRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<LoginResponse>> login(LoginRequestBody body);

    // A 200 answer that does not read as a sign-in answer (an HTML page, a wrong type anywhere): code 200
    // and English words for the log; the screens word it from isUnreadableAnswer.
    static ApiErrorModel unreadableAnswer();
    // Whether error is such an answer.
    static bool isUnreadableAnswer(const ApiErrorModel &error);

    // The server's error text from a body (a JSON object or its text): "errors"."error", then "error",
    // then "message"; a list gives its first element; underscores become spaces. Else the fallback, else none.
    static ApiErrorModel errorFromBody(const std::optional<QByteArray> &body, std::optional<int> status,
                                       const QString &fallback);

private:
    ApiService *api_;
};
