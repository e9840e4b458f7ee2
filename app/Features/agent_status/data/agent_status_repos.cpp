/*
 * Opens an authorised client for the signed-in company and runs the two status requests over it.
 * openAgentStatusApi comes first; a null result means no request can be made, so callers check it
 * before they build a repository. Both requests hand back trouble as an ApiResult: an exception
 * thrown while sending or reading becomes an error with text and no status code.
 */
#include "Features/agent_status/data/agent_status_repos.h"

#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"
#include "core/networking/write_answer.h"
#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

std::shared_ptr<ApiService> openAgentStatusApi() {
    const SharedPref &prefs = SharedPref::preferences();
    const std::optional<QString> token = prefs.getString(QStringLiteral("accessToken"));
    const std::optional<QString> company = prefs.getString(QStringLiteral("myDomain"));
    if (!token || token->isEmpty() || !company || !isValidTenantName(*company))
        return nullptr;
    HttpClient &client = HttpClientFactory::getClient();
    // Set only after the checks above, so a missing token or company leaves the shared client's
    // header as it was.
    HttpClientFactory::setAuthorizationHeader(*token);
    return std::make_shared<ApiService>(client, tenantBaseUrl(false, *company));
}

QCoro::Task<ApiResult<UserStatusResponse>> UserStatusRepoImp::getUserStatus() {
    // The copy is held by the coroutine, so the service outlives the wait even if the repository
    // is destroyed.
    std::shared_ptr<ApiService> api = api_;
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await api->getUserStatus();
        if (response.statusCode != 200)
            co_return ApiResult<UserStatusResponse>::failure(
                ApiErrorModel{failedStatusText(response.statusCode), response.statusCode});
        // A 200 answer whose body is not a JSON object makes fromJson throw, and ends as a failure
        // without a status code.
        co_return ApiResult<UserStatusResponse>::success(UserStatusResponse::fromJson(response.json()));
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = errorText(failure);
    printLine(QStringLiteral("UserStatus error: ") + text);
    co_return ApiResult<UserStatusResponse>::failure(ApiErrorModel{text, std::nullopt});
}

QCoro::Task<ApiResult<Json>> UpdateStatusRepoImp::updateStatus(UpdateStatusRequestBody body) {
    std::shared_ptr<ApiService> api = api_;
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await api->updateStatus(body.toJson());
        co_return judgeWriteAnswer(response);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return ApiResult<Json>::failure(ApiErrorModel{errorText(failure), std::nullopt});
}
