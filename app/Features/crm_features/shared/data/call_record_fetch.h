#pragma once

#include "Features/crm_features/shared/data/crm_repo_support.h"

#include <QCoroTask>

// How the call-record repositories turn a request into a page: a 2xx answer with a JSON object body read by
// the page's reader; everything else (another status, a transport failure, an unreadable answer, an answer
// without data such as 204) throws crm::UnexpectedError. A failed request or an unreadable answer is written
// to the console after consoleText, without the answer body.
namespace call_fetch {

void printCause(const char *consoleText, std::exception_ptr error);

template <typename Response>
QCoro::Task<ApiResult<Response>> page(QCoro::Task<HttpResponse> request, const char *consoleText) {
    crm::Outcome outcome;
    try {
        const HttpResponse response = co_await std::move(request);
        outcome = crm::outcomeOf(response, crm::Call::read, crm::invalidResponseText);
    } catch (...) {
        outcome = crm::outcomeOf(std::current_exception());
    }
    if (!outcome.failure) {
        try {
            co_return ApiResult<Response>::success(Response::fromJson(*outcome.body));
        } catch (...) {
            outcome.error = std::current_exception();
        }
    }
    if (outcome.error)
        printCause(consoleText, outcome.error);
    throw crm::UnexpectedError();
}

} // namespace call_fetch
