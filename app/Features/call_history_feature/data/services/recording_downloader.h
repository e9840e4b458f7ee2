#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <stdexcept>

class QNetworkAccessManager;

class RecordingDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fetches a recording or listen address with the session's bearer token. The token goes only to
// the tenant's own origin (scheme, host and port of the REST base URL): a redirect elsewhere is
// followed without it.
class RecordingDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRedirects = 5;

    explicit RecordingDownloader(QObject *parent = nullptr);

    // The tenant origin defaults to that of the stored session's base URL; the authorization to the
    // shared HTTP client's bearer header.
    void setTrustedOrigin(const QUrl &origin) { trustedOrigin_ = origin; }
    void setAuthorization(const QByteArray &authorization) { authorization_ = authorization; }

    // The body of the final answer. Throws RecordingDownloadError for a failure, an answer other
    // than 200 or too many redirects.
    QCoro::Task<QByteArray> download(QUrl url);

    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    QNetworkAccessManager *network_;
    std::optional<QUrl> trustedOrigin_;
    std::optional<QByteArray> authorization_;
};
