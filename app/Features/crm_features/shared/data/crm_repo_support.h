#pragma once

#include "core/networking/api_result.h"
#include "core/networking/http_client.h"
#include "core/utils/json_utils.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <variant>

// How every CRM repository turns a request into its outcome, under the one success rule: a write succeeds on
// any 2xx status (even when its body cannot be read: the server has stored it) unless the body says
// "status": false or "success": false; a read succeeds on a 2xx status that carries the data asked for.
namespace crm {

// The error of the operations that report failure by throwing; its text form is "Exception: " and the message.
class UnexpectedError : public std::runtime_error {
public:
    UnexpectedError() : std::runtime_error("Unexpected error occurred") {}
};

inline const QString invalidResponseText = QStringLiteral("Invalid response from server");
inline const QString unknownErrorText = QStringLiteral("Unknown error occurred");
// A later page of a list that brought no rows while the server still promised more: the list stops there and
// says so with Retry, instead of asking page after page or looking complete.
inline const QString emptyNextPageText =
    QStringLiteral("The next page brought no rows, though the server says more follow.");

// An operation without a value, such as a delete.
using Nothing = std::monostate;

enum class Call { read, write };

template <typename T>
using Reader = std::function<T(const Json &)>;

// The text form of a caught error, as the state holders show it after "Unexpected error: ".
QString errorTextOf(std::exception_ptr error);

// What a finished request gives: the decoded body (an empty object for a write without one) or the failure.
struct Outcome {
    std::optional<Json> body;
    std::optional<ApiErrorModel> failure;
    std::exception_ptr error; // the cause of a failure, for the console
};

// fallbackText: the message of a refused write without one of its own, and of a read without its data.
Outcome outcomeOf(const HttpResponse &response, Call call, const QString &fallbackText);
Outcome outcomeOf(std::exception_ptr error);

// A repository operation that returns its failures.
template <typename T>
QCoro::Task<ApiResult<T>> result(QCoro::Task<HttpResponse> request, Call call, Reader<T> reader, QString fallbackText) {
    Outcome outcome;
    try {
        const HttpResponse response = co_await std::move(request);
        outcome = outcomeOf(response, call, fallbackText);
    } catch (...) {
        outcome = outcomeOf(std::current_exception());
    }
    if (outcome.failure)
        co_return ApiResult<T>::failure(*outcome.failure);
    try {
        co_return ApiResult<T>::success(reader(*outcome.body));
    } catch (const std::exception &error) {
        if (call == Call::write) // stored all the same: what could not be read is left out
            co_return ApiResult<T>::success(reader(Json::object()));
        co_return ApiResult<T>::failure(
            ApiErrorModel{QStringLiteral("Unexpected error: ") + QString::fromUtf8(error.what()), std::nullopt});
    }
}

// How an awaited repository call ended, for a state holder: its result, or the error it threw.
template <typename T>
class Settled {
public:
    explicit Settled(std::optional<ApiResult<T>> result, std::exception_ptr error = nullptr)
        : result_(std::move(result)), error_(std::move(error)) {}

    // The value of a success; nullptr otherwise.
    const T *value() const { return result_ && result_->value() ? &*result_->value() : nullptr; }
    // The text a state holder shows for a failure: "Unexpected error: " and the thrown error's text form, or
    // the failure's message (empty without one); none for a success.
    std::optional<QString> failureText() const {
        if (error_)
            return QStringLiteral("Unexpected error: ") + errorTextOf(error_);
        if (!value())
            return result_->error()->message.value_or(QString());
        return std::nullopt;
    }

private:
    std::optional<ApiResult<T>> result_;
    std::exception_ptr error_;
};

template <typename T>
QCoro::Task<Settled<T>> settle(QCoro::Task<ApiResult<T>> call) {
    try {
        ApiResult<T> result = co_await std::move(call);
        co_return Settled<T>(std::move(result));
    } catch (...) {
        co_return Settled<T>(std::nullopt, std::current_exception());
    }
}

// Prints why a request failed or its answer could not be read, without the request or answer bodies.
void printFailure(const char *operation, std::exception_ptr error);

// A repository operation that throws UnexpectedError on every failure.
template <typename T>
QCoro::Task<T> valueOrThrow(QCoro::Task<HttpResponse> request, Call call, Reader<T> reader, const char *operation) {
    Outcome outcome;
    try {
        const HttpResponse response = co_await std::move(request);
        outcome = outcomeOf(response, call, invalidResponseText);
    } catch (...) {
        outcome = outcomeOf(std::current_exception());
    }
    if (!outcome.failure) {
        try {
            co_return reader(*outcome.body);
        } catch (...) {
            if (call == Call::write)
                co_return reader(Json::object());
            outcome.error = std::current_exception();
        }
    }
    if (outcome.error) // a failed request or an unreadable answer; a status without the data is not printed
        printFailure(operation, outcome.error);
    throw UnexpectedError();
}

} // namespace crm
