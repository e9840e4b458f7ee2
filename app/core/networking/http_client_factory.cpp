/*
 * Builds the shared HTTP client on demand, wires its interceptors and keeps the bearer header
 * among its default headers. A token set before the first getClient() is not remembered.
 */
#include "core/networking/http_client_factory.h"

#include "core/networking/error_hook.h"
#include "core/networking/http_client.h"
#include "core/networking/request_logger.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The client's parent deletes it; the QPointer then reads null instead of dangling.
QPointer<HttpClient> &sharedClient() {
    static QPointer<HttpClient> client;
    return client;
}

// With "abc" stored, only "Bearer abc" matches, so a request still carrying an earlier token gives
// false, as does an absent or empty stored token.
bool carriesStoredToken(const HttpRequest &request) {
    const auto token = SharedPref::preferences().getString(QStringLiteral("accessToken"));
    if (!token || token->isEmpty())
        return false;
    return request.header("Authorization") == QByteArray("Bearer ") + token->toUtf8();
}

} // namespace

HttpClient &HttpClientFactory::getClient() {
    auto &client = sharedClient();
    if (!client) {
        client = new HttpClient(HttpClientOptions{connectTimeout, receiveTimeout}, QCoreApplication::instance());
        client->addInterceptor(std::make_unique<ErrorHook>(carriesStoredToken, [](const QString &reason) {
            SessionManager::instance().forceLogout(reason); // started, not awaited
        }));
        // Added after the error hook, so it logs a failure as the hook left it.
        client->addInterceptor(std::make_unique<RequestLogger>());
    }
    return *client;
}

void HttpClientFactory::setAuthorizationHeader(const QString &token) {
    if (auto &client = sharedClient())
        client->setDefaultHeader("Authorization", QByteArray("Bearer ") + token.toUtf8());
}

void HttpClientFactory::clearAuthorizationHeader() {
    if (auto &client = sharedClient())
        client->removeDefaultHeader("Authorization");
}
