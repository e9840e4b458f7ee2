/*
 * Sends the sign-in request and folds each outcome into an ApiResult. A 200 answer is decoded into
 * a LoginResponse, other statuses and HTTP exceptions are searched for the server's own words, and
 * what yields none goes to ErrorHandler. The helpers accept error bodies in several shapes and
 * tidy the text before it reaches the model.
 */
#include "Features/auth_feature/data/login_repo_imp.h"

#include "core/networking/api_service.h"
#include "core/networking/error_handler.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

namespace {

bool isTimeout(HttpFailureKind kind) {
    return kind == HttpFailureKind::connectionTimeout || kind == HttpFailureKind::sendTimeout ||
           kind == HttpFailureKind::receiveTimeout;
}

// Text made only of underscores and spaces ends up empty, which the callers treat as no message.
QString readable(QString text) { return text.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed(); }

// Accepts an object or a string that holds one, unwrapping a single level of quoting; other values
// give nullopt.
std::optional<Json> asObject(const Json &value) {
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        if (auto decoded = json::tryParse(text.toStdString()); decoded && decoded->is_object())
            return decoded;
    }
    return std::nullopt;
}

// A candidate reduced to text: texts unchanged, a non-empty list by its first element, null as nothing
// (never the word "null"), anything else by its JSON form.
QString reduced(const Json &value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_array() && !value.empty())
        return reduced(value.front());
    return QString::fromStdString(value.dump());
}

// A candidate that is blank after tidying does not end the search. With
// {"errors":{"error":""},"message":["bad_login"]} the nested text is empty, "error" is missing,
// and the result is "bad login".
std::optional<QString> firstMessage(const Json &object) {
    if (const Json *errors = json::field(object, "errors")) {
        // When "errors" is a list or plain text this gives nullopt, and the search goes on with
        // the top-level keys.
        if (const auto errorsObject = asObject(*errors)) {
            if (const Json *error = json::field(*errorsObject, "error")) {
                const QString text = readable(reduced(*error));
                if (!text.isEmpty())
                    return text;
            }
        }
    }
    for (const char *key : {"error", "message"}) {
        if (const Json *candidate = json::field(object, key)) {
            const QString text = readable(reduced(*candidate));
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

ApiErrorModel mapped(std::exception_ptr error) {
    ApiErrorModel model = ErrorHandler::handle(error).apiErrorModel;
    if (model.message)
        model.message = readable(*model.message);
    return model;
}

} // namespace

ApiErrorModel LoginRepoImp::unreadableAnswer() {
    return ApiErrorModel{QStringLiteral("Invalid response from server"), 200};
}

// Code 200 works as the marker because login() returns a decoded 200 answer as success. An error
// without a code is not a match.
bool LoginRepoImp::isUnreadableAnswer(const ApiErrorModel &error) { return error.code && *error.code == 200; }

ApiErrorModel LoginRepoImp::errorFromBody(const std::optional<QByteArray> &body, std::optional<int> status,
                                          const QString &fallback) {
    ApiErrorModel model;
    // Without a status, as when no response arrived, the code stays unset.
    if (status)
        model.code = *status;
    std::optional<Json> object;
    if (body) {
        // A body that is itself a quoted JSON string parses to a string first, and asObject then
        // decodes the object inside it.
        if (auto parsed = json::tryParse(body->toStdString()))
            object = asObject(*parsed);
        else
            object = asObject(Json(body->toStdString()));
    }
    if (object)
        model.message = firstMessage(*object);
    if (!model.message && !readable(fallback).isEmpty())
        model.message = readable(fallback);
    return model;
}

QCoro::Task<ApiResult<LoginResponse>> LoginRepoImp::login(LoginRequestBody body) {
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpResponse> request = api_->login(body.toJson());
        const HttpResponse response = co_await std::move(request);
        if (response.statusCode == 200) {
            // The inner try keeps a decoding failure away from the outer handlers, which would
            // report it as a request failure.
            std::optional<LoginResponse> answer;
            try {
                answer = LoginResponse::fromJson(response.json());
            } catch (...) {
                // A captive portal's page, say: the server did not answer as a sign-in answers.
                printLine(QStringLiteral("[LoginRepo] Unreadable sign-in answer: ") +
                          errorText(std::current_exception()));
            }
            if (!answer)
                co_return ApiResult<LoginResponse>::failure(unreadableAnswer());
            co_return ApiResult<LoginResponse>::success(std::move(*answer));
        }
        // The empty fallback means a refusal without readable words carries only its status code.
        co_return ApiResult<LoginResponse>::failure(errorFromBody(response.body, response.statusCode, QString()));
    } catch (const HttpException &error) {
        // A time-out keeps its meaning (ErrorHandler's "timeoutError") instead of the client's own words.
        if (isTimeout(error.kind())) {
            failure = std::current_exception();
            co_return ApiResult<LoginResponse>::failure(mapped(failure));
        }
        const auto &response = error.response();
        ApiErrorModel model =
            errorFromBody(response ? std::optional<QByteArray>(response->body) : std::nullopt,
                          response ? std::optional<int>(response->statusCode) : std::nullopt, error.message());
        // With no words from the body or the exception, the error falls through to ErrorHandler
        // below.
        if (model.message && !model.message->isEmpty())
            co_return ApiResult<LoginResponse>::failure(model);
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only from a handler that has set failure, since the other paths have already
    // returned.
    co_return ApiResult<LoginResponse>::failure(mapped(failure));
}
