/*
 * Reduces a finished request, or the error it threw, to one Outcome. When failure is unset, body
 * is always set; result and valueOrThrow dereference it on that promise. The error pointer is
 * filled for thrown errors and unreadable reads, but stays null for a refused write or an empty
 * read, so valueOrThrow prints nothing for those.
 */
#include "Features/crm_features/shared/data/crm_repo_support.h"

#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

namespace crm {

namespace {

// The refusal a write's body carries: "status" or "success" false, with the body's message.
std::optional<ApiErrorModel> refusalIn(const Json &body, const QString &fallbackText) {
    for (const char *flag : {"status", "success"}) {
        const Json *value = json::field(body, flag);
        // Only a JSON false refuses; 0 or the text "false" does not. Both keys are tried, so
        // {"status": true, "success": false} is a refusal.
        if (!value || !value->is_boolean() || value->get<bool>())
            continue;
        ApiErrorModel model{fallbackText, std::nullopt};
        if (const Json *message = json::field(body, "message")) {
            // The message may be plain or nested: "No" and {"message": "No"} both give "No".
            const Json &text = message->is_object() ? message->value("message", Json()) : *message;
            // A blank message says no more than none, and would show as an empty bar.
            if (const QString said = text.is_string() ? QString::fromStdString(text.get<std::string>()) : QString();
                !said.trimmed().isEmpty())
                model.message = said;
        }
        return model;
    }
    return std::nullopt;
}

} // namespace

QString errorTextOf(std::exception_ptr error) {
    try {
        // The pointer must not be null, as rethrowing a null one is undefined; Settled checks it
        // before calling.
        std::rethrow_exception(error);
    } catch (const UnexpectedError &thrown) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(thrown.what());
    } catch (const HttpException &failure) {
        return failure.message();
    } catch (...) {
        return errorText(error);
    }
}

Outcome outcomeOf(const HttpResponse &response, Call call, const QString &fallbackText) {
    const std::optional<Json> body =
        response.body.trimmed().isEmpty() ? std::nullopt : json::tryParse(response.body.toStdString());
    if (call == Call::write) {
        if (body && body->is_object()) {
            if (auto refusal = refusalIn(*body, fallbackText))
                return Outcome{std::nullopt, refusal, nullptr};
            return Outcome{body, std::nullopt, nullptr};
        }
        // A body that is empty, not JSON or not an object ends here, and the write still succeeds.
        return Outcome{Json::object(), std::nullopt, nullptr};
    }
    if (response.body.trimmed().isEmpty()) // 204 and the like: no data
        return Outcome{std::nullopt, ApiErrorModel{fallbackText, int64_t(response.statusCode)}, nullptr};
    if (!body || !body->is_object()) {
        // Made without being thrown, so that the failure carries a cause that can be printed.
        const auto error = std::make_exception_ptr(json::JsonError("the answer is not a JSON object"));
        return Outcome{std::nullopt,
                       ApiErrorModel{QStringLiteral("Unexpected error: ") + errorText(error), std::nullopt}, error};
    }
    return Outcome{body, std::nullopt, nullptr};
}

Outcome outcomeOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &failure) {
        // The server's own error model wins, then the exception's message, then the fixed text.
        if (failure.error())
            return Outcome{std::nullopt, failure.error(), error};
        return Outcome{std::nullopt,
                       ApiErrorModel{failure.message().isEmpty() ? unknownErrorText : failure.message(), std::nullopt},
                       error};
    } catch (...) {
        return Outcome{std::nullopt,
                       ApiErrorModel{QStringLiteral("Unexpected error: ") + errorText(error), std::nullopt}, error};
    }
}

void printFailure(const char *operation, std::exception_ptr error) {
    // The server's own message may quote what was sent, so only the cause is printed.
    printLine(QStringLiteral("[CRM] ") + QString::fromLatin1(operation) + QStringLiteral(" failed: ") +
              errorText(error));
}

} // namespace crm
