/*
 * Turns the dashboard's two requests into ApiResult values, so that callers branch on a result
 * instead of catching exceptions. The read awaits the answer, then has dashboardFrom check and
 * parse it on a worker. The status update leaves the verdict to judgeWriteAnswer and picks its
 * texts from the accepted body. Whatever is thrown on either path ends in thrownFailure, which
 * logs it and makes it an error.
 */
#include "Features/dashboard_feature/data/update_status_repo.h"

#include "core/networking/api_service.h"
#include "core/networking/write_answer.h"
#include "core/utils/error_text.h"
#include "core/utils/large_json.h"
#include "core/utils/off_thread.h"
#include "core/utils/print_line.h"

#include <exception>

namespace dashboard {

namespace dashboard_repo_detail {

// Keeps the HTTP code beside the text, so a 404 gives an error with code 404, while errors from
// thrownFailure carry no code.
ApiErrorModel statusFailure(int statusCode) { return ApiErrorModel{failedStatusText(statusCode), int64_t(statusCode)}; }

// The console line and the error of a failed request or an unreadable answer.
ApiErrorModel thrownFailure(const char *consolePrefix, std::exception_ptr error) {
    QString text;
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr: an HttpException
        // supplies its own message, anything else goes through errorText.
        std::rethrow_exception(error);
    } catch (const HttpException &failure) {
        text = failure.message();
    } catch (...) {
        text = errorText(error);
    }
    printLine(QString::fromLatin1(consolePrefix) + text);
    return ApiErrorModel{text, std::nullopt};
}

} // namespace dashboard_repo_detail

using namespace dashboard_repo_detail;

// Pure, so it runs on a worker thread; throws json::JsonError on an unreadable answer.
ApiResult<DashboardResponse> UpdateStatusRepoImp::dashboardFrom(const HttpResponse &response) {
    // Any other code, 201 included, is returned as a failure rather than thrown, so it keeps its
    // status code and prints no console line.
    if (response.statusCode != 200)
        return ApiResult<DashboardResponse>::failure(statusFailure(response.statusCode));
    const std::optional<Json> parsed = json::tryParseLarge(response.body);
    if (!parsed)
        throw json::JsonError(failedStatusText(response.statusCode).toStdString());
    const Json &body = *parsed;
    if (!body.is_object())
        throw json::JsonError("the answer is not a JSON object");
    return ApiResult<DashboardResponse>::success(DashboardResponse::fromJson(body));
}

QCoro::Task<ApiResult<DashboardResponse>> UpdateStatusRepoImp::getDashboardData() {
    std::exception_ptr error;
    try {
        QCoro::Task<HttpResponse> request = api_.getDashboardData();
        // The lambda below captures a copy of this answer, so the worker does not depend on this
        // coroutine's frame.
        const HttpResponse response = co_await std::move(request);
        // A thousand agents are read on a worker; the UI loop only takes the finished records.
        auto read = [response] { return dashboardFrom(response); };
        QCoro::Task<ApiResult<DashboardResponse>> reading = runOffThread(std::move(read));
        co_return co_await std::move(reading);
    } catch (...) {
        // Carried out of the handler and turned into a failure after it, so the awaiting caller
        // gets a result and no exception.
        error = std::current_exception();
    }
    co_return ApiResult<DashboardResponse>::failure(thrownFailure("GetDashboardData error: ", error));
}

QCoro::Task<ApiResult<UpdateStatusResponse>> UpdateStatusRepoImp::updateStatus(UpdateStatusRequestBody body) {
    std::exception_ptr error;
    try {
        QCoro::Task<HttpResponse> request = api_.updateStatus(body.toJson());
        const HttpResponse response = co_await std::move(request);
        const ApiResult<Json> outcome = judgeWriteAnswer(response, QStringLiteral("Status update refused"));
        // A refused write returns the error as judged, without the console line that thrown
        // failures get. Past this point the value pointer is non-null.
        if (!outcome.value())
            co_return ApiResult<UpdateStatusResponse>::failure(*outcome.error());
        const Json &answer = *outcome.value();
        co_return ApiResult<UpdateStatusResponse>::success(
            UpdateStatusResponse{json::readString(answer, "status"), json::readString(answer, "message")});
    } catch (...) {
        error = std::current_exception();
    }
    co_return ApiResult<UpdateStatusResponse>::failure(thrownFailure("UpdateStatus error: ", error));
}

} // namespace dashboard
