#pragma once

#include "Features/crm_features/shared/data/crm_repo_support.h"

// A report read that counts only HTTP 200 with a JSON object it can read; anything else (another status, no
// connection, a body that does not read) is printed and thrown as crm::UnexpectedError.
namespace report_read {

void printReadFailure(const char *operation, const QString &cause);

template <typename T>
QCoro::Task<T> okOrThrow(QCoro::Task<HttpResponse> request, crm::Reader<T> reader, const char *operation) {
    QString cause;
    try {
        const HttpResponse response = co_await std::move(request);
        if (response.statusCode == 200) {
            const Json body = response.json();
            if (!body.is_object())
                throw json::JsonError("the answer is not a JSON object");
            co_return reader(body);
        }
        cause = QStringLiteral("status %1").arg(response.statusCode);
    } catch (...) {
        cause = crm::errorTextOf(std::current_exception());
    }
    printReadFailure(operation, cause);
    throw crm::UnexpectedError();
}

} // namespace report_read
