#include "core/networking/http_client.h"

#include "core/networking/answer_length.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

std::optional<QByteArray> findHeader(const HttpHeaders &headers, const QByteArray &name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

namespace {

void eraseHeader(HttpHeaders &headers, const QByteArray &name) {
    std::erase_if(headers, [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void putHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value) {
    eraseHeader(headers, name);
    headers.emplace_back(name, value);
}

// Arms the connect time-out until the request is on the wire, then the receive time-out, restarted
// whenever data arrives. On expiry it aborts the reply and remembers which one fired.
class ReplyWatchdog : public QObject {
public:
    ReplyWatchdog(QNetworkReply *reply, const HttpClientOptions &options)
        : QObject(reply), options_(options), timer_(Clock::instance().createTimer(this)) {
        connect(timer_, &ClockTimer::timeout, this, [this, reply] {
            fired_ = phase_;
            reply->abort();
        });
        connect(reply, &QNetworkReply::requestSent, this, &ReplyWatchdog::enterReceivePhase);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatchdog::enterReceivePhase);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyWatchdog::enterReceivePhase);
        arm(HttpFailureKind::connectionTimeout, options_.connectTimeout);
    }

    std::optional<HttpFailureKind> fired() const { return fired_; }

private:
    void enterReceivePhase() {
        if (fired_)
            return;
        arm(HttpFailureKind::receiveTimeout, options_.receiveTimeout);
    }

    void arm(HttpFailureKind phase, std::optional<std::chrono::milliseconds> limit) {
        phase_ = phase;
        timer_->stop();
        if (limit)
            timer_->start(*limit, true);
    }

    HttpClientOptions options_;
    ClockTimer *timer_; // on the application clock, so a test can let thirty seconds pass at once
    HttpFailureKind phase_ = HttpFailureKind::connectionTimeout;
    std::optional<HttpFailureKind> fired_;
};

// Errors of the connection itself (Qt numbers them below 200), not the ones Qt derives from a status.
bool isTransportError(QNetworkReply::NetworkError error) { return error != QNetworkReply::NoError && error < 200; }

HttpFailureKind transportFailureKind(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancel;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::badCertificate;
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::receiveTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailureKind::connectionError;
    default:
        return HttpFailureKind::other;
    }
}

QString timeoutMessage(HttpFailureKind kind) {
    return kind == HttpFailureKind::connectionTimeout ? QStringLiteral("Connection timed out")
                                                      : QStringLiteral("Receiving the answer timed out");
}

} // namespace

QString failedStatusText(int statusCode) { return QStringLiteral("Request failed with status: %1").arg(statusCode); }

Json HttpResponse::json() const {
    std::optional<Json> parsed = json::tryParse(body.toStdString());
    if (!parsed)
        throw json::JsonError(failedStatusText(statusCode).toStdString());
    return std::move(*parsed);
}

HttpException::HttpException(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response,
                             QString message, std::optional<ApiErrorModel> error)
    : kind_(kind), request_(std::move(request)), response_(std::move(response)), message_(std::move(message)),
      error_(std::move(error)), what_(message_.toUtf8()) {}

HttpClient::HttpClient(HttpClientOptions options, QObject *parent)
    : QObject(parent), options_(options), network_(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    // Requests still out end now, cancelled, while the client is whole: one left waiting for a reply
    // that no later turn resumes (the application's end) is never freed, nor are its callers. A reply's
    // end reaches its request as a queued call, delivered here. What the callers send meanwhile is
    // cancelled too.
    closing_ = true;
    for (QNetworkReply *reply : network_->findChildren<QNetworkReply *>()) {
        if (!reply->isFinished())
            reply->abort();
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    }
    // Deleting the manager directly while its HTTP thread still handles our replies' last events
    // crashes that thread (seen at exit, just after replies finished), so it goes on a later turn,
    // or with the process.
    network_->setParent(nullptr);
    network_->deleteLater();
}

void HttpClient::setDefaultHeader(const QByteArray &name, const QByteArray &value) {
    putHeader(defaultHeaders_, name, value);
}

void HttpClient::removeDefaultHeader(const QByteArray &name) { eraseHeader(defaultHeaders_, name); }

void HttpClient::addInterceptor(std::unique_ptr<HttpInterceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
}

QCoro::Task<HttpResponse> HttpClient::get(const QUrl &url) { return send(HttpRequest{"GET", url, {}, std::nullopt}); }

QCoro::Task<HttpResponse> HttpClient::post(const QUrl &url, const Json &body) {
    return send(
        HttpRequest{"POST", url, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())});
}

QCoro::Task<HttpResponse> HttpClient::deleteResource(const QUrl &url) {
    return send(HttpRequest{"DELETE", url, {}, std::nullopt});
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    HttpHeaders headers = defaultHeaders_;
    if (!findHeader(headers, "Accept"))
        headers.emplace_back("Accept", "application/json");
    for (const auto &[name, value] : request.headers)
        putHeader(headers, name, value);
    request.headers = std::move(headers);
    for (const auto &interceptor : interceptors_)
        interceptor->onRequest(request);

    std::optional<HttpException> failure;
    std::optional<HttpResponse> response;
    if (!request.url.isValid() || request.url.isRelative()) {
        failure.emplace(HttpFailureKind::other, request, std::nullopt,
                        QStringLiteral("Invalid address: ") + request.url.toDisplayString());
    } else if (closing_) {
        failure.emplace(HttpFailureKind::cancel, request, std::nullopt, QStringLiteral("Operation canceled"));
    } else {
        QNetworkRequest networkRequest(request.url);
        for (const auto &[name, value] : request.headers)
            networkRequest.setRawHeader(name, value);
        // Qt would carry the bearer token along to whatever host a redirect names.
        if (request.header("Authorization"))
            networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                        QNetworkRequest::SameOriginRedirectPolicy);
        QNetworkReply *reply = request.body ? network_->sendCustomRequest(networkRequest, request.method, *request.body)
                                            : network_->sendCustomRequest(networkRequest, request.method);
        auto *watchdog = new ReplyWatchdog(reply, options_);
        if (!reply->isFinished())
            co_await qCoro(reply, &QNetworkReply::finished);
        reply->deleteLater();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool succeeded = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
        // An aborted reply (a time-out, the client's end) is closed: nothing to read.
        QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
        // The status says only how the answer began: a connection lost half-way leaves its 2xx and part of
        // the body, which is no answer. Qt mostly reports such a loss, but not always.
        const std::optional<qint64> declared = declaredLengthNotReached(*reply, body.size());
        if (watchdog->fired()) {
            failure.emplace(*watchdog->fired(), request, std::nullopt, timeoutMessage(*watchdog->fired()));
        } else if (succeeded && isTransportError(reply->error())) {
            failure.emplace(transportFailureKind(reply->error()), request, std::nullopt, reply->errorString());
        } else if (succeeded && declared) {
            failure.emplace(
                HttpFailureKind::connectionError, request, std::nullopt,
                QStringLiteral("The answer arrived incomplete (%1 of %2 bytes)").arg(body.size()).arg(*declared));
        } else if (status.isValid()) {
            HttpResponse answer{request,
                                status.toInt(),
                                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                                {},
                                std::move(body)};
            for (const auto &[name, value] : reply->rawHeaderPairs())
                answer.headers.emplace_back(name, value);
            if (answer.statusCode >= 200 && answer.statusCode <= 299)
                response = std::move(answer);
            else
                failure.emplace(HttpFailureKind::badResponse, request, std::move(answer),
                                failedStatusText(status.toInt()));
        } else {
            failure.emplace(transportFailureKind(reply->error()), request, std::nullopt, reply->errorString());
        }
    }

    if (response) {
        for (const auto &interceptor : interceptors_)
            interceptor->onResponse(*response);
        co_return std::move(*response);
    }
    for (const auto &interceptor : interceptors_)
        interceptor->onError(*failure);
    throw std::move(*failure);
}
