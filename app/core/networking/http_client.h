#pragma once

#include "core/networking/api_error_model.h"
#include "core/utils/json_utils.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// Header names compare without regard to case.
std::optional<QByteArray> findHeader(const HttpHeaders &headers, const QByteArray &name);

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    std::optional<QByteArray> body;

    std::optional<QByteArray> header(const QByteArray &name) const { return findHeader(headers, name); }
};

struct HttpResponse {
    HttpRequest request;
    int statusCode = 0;
    QByteArray statusText;
    HttpHeaders headers;
    QByteArray body;

    // Strict: json::JsonError when the body is not JSON. Its text is failedStatusText of the status, never the
    // parser's words, since holders show it to the agent.
    Json json() const;
};

// The text of a request that did not give what it asked for, when the server says nothing better:
// "Request failed with status: N".
QString failedStatusText(int statusCode);

enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    other,
};

// A failed request: transport failures carry no response; statuses outside 200-299 are badResponse with
// the response. The error hook may attach the server's JSON error body as an ApiErrorModel.
class HttpException : public std::exception {
public:
    HttpException(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response, QString message,
                  std::optional<ApiErrorModel> error = std::nullopt);

    HttpFailureKind kind() const { return kind_; }
    const HttpRequest &request() const { return request_; }
    const std::optional<HttpResponse> &response() const { return response_; }
    const QString &message() const { return message_; }
    const std::optional<ApiErrorModel> &error() const { return error_; }

    const char *what() const noexcept override { return what_.constData(); }

private:
    HttpFailureKind kind_;
    HttpRequest request_;
    std::optional<HttpResponse> response_;
    QString message_;
    std::optional<ApiErrorModel> error_;
    QByteArray what_;
};

// One link of a client's interceptor chain, called in the order of addition.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest &) {}
    virtual void onResponse(const HttpResponse &) {}
    // May replace the failure that later links and the caller see.
    virtual void onError(HttpException &) {}
};

struct HttpClientOptions {
    // Until the request is on the wire.
    std::optional<std::chrono::milliseconds> connectTimeout;
    // Longest silence while waiting for the answer.
    std::optional<std::chrono::milliseconds> receiveTimeout;
};

// HTTP over QNetworkAccessManager with default headers, time-outs and interceptors. Statuses 200-299 are
// answers; every other status, and every transport failure, is thrown as HttpException.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options = {}, QObject *parent = nullptr);
    ~HttpClient() override;

    const HttpClientOptions &options() const { return options_; }

    void setDefaultHeader(const QByteArray &name, const QByteArray &value);
    void removeDefaultHeader(const QByteArray &name);
    std::optional<QByteArray> defaultHeader(const QByteArray &name) const { return findHeader(defaultHeaders_, name); }

    void addInterceptor(std::unique_ptr<HttpInterceptor> interceptor);

    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(const QUrl &url);
    QCoro::Task<HttpResponse> post(const QUrl &url, const Json &body);
    QCoro::Task<HttpResponse> deleteResource(const QUrl &url);

private:
    HttpClientOptions options_;
    QNetworkAccessManager *network_;
    bool closing_ = false;
    HttpHeaders defaultHeaders_;
    std::vector<std::unique_ptr<HttpInterceptor>> interceptors_;
};
