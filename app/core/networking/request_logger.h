#pragma once

#include "core/networking/http_client.h"

// Prints every request, answer and failure of the shared client in a compact box on the console,
// never the "Authorization" header, passwords or tokens.
class RequestLogger : public HttpInterceptor {
public:
    void onRequest(HttpRequest &request) override;
    void onResponse(const HttpResponse &response) override;
    void onError(HttpException &failure) override;
};
