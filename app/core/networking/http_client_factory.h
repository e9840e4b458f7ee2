#pragma once

#include <QString>

#include <chrono>

class HttpClient;

// The one shared HTTP client: 30-second connect and receive time-outs, the bearer header as a default
// header, the error hook (401 → forced sign-out) and the request logger.
class HttpClientFactory {
public:
    static constexpr std::chrono::seconds connectTimeout{30};
    static constexpr std::chrono::seconds receiveTimeout{30};

    // Created on the first call; later calls return the same client.
    static HttpClient &getClient();
    // Both do nothing while the shared client does not exist.
    static void setAuthorizationHeader(const QString &token);
    static void clearAuthorizationHeader();
};
