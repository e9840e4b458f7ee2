#include "Features/crm_features/shared/logic/recording_fetch.h"

#include "Features/call_history_feature/data/services/recording_downloader.h"
#include "core/networking/base_url.h"
#include "core/services/shared_pref.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

RecordingFetch::RecordingFetch(QObject *parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

QString RecordingFetch::mimeTypeOf(const QByteArray &contentType) {
    QString type = QString::fromLatin1(contentType);
    if (type.isEmpty())
        type = QStringLiteral("audio/mpeg");
    type = type.section(QLatin1Char(';'), 0, 0).trimmed();
    return type.startsWith(QLatin1String("audio/")) ? type : QStringLiteral("audio/mpeg");
}

void RecordingFetch::cancel() {
    cancelled_ = true;
    if (running_)
        running_->abort();
}

QCoro::Task<FetchedRecording> RecordingFetch::fetch(QUrl url, std::function<void(int)> progress) {
    cancelled_ = false;
    const std::optional<QString> token = SharedPref::preferences().getString(QStringLiteral("accessToken"));
    const QUrl origin(getBaseUrl());
    QPointer<RecordingFetch> self(this);
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        if (!url.isValid() || url.isRelative())
            throw RecordingFetchError(RecordingFetchError::Kind::network, QStringLiteral("Failed to load recording."));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Accept", "*/*");
        if (token && !token->isEmpty() && RecordingDownloader::sameOrigin(url, origin))
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        QNetworkReply *reply = network_->get(request);
        running_ = reply;
        connect(reply, &QNetworkReply::downloadProgress, reply, [progress](qint64 received, qint64 total) {
            if (total > 0 && progress)
                progress(std::clamp(int(received * 100 / total), 1, 99));
        });
        // The reply belongs to this fetcher's network manager: it goes when the fetcher does.
        QPointer<QNetworkReply> alive(reply);
        if (!reply->isFinished())
            co_await qCoro(reply, &QNetworkReply::finished);
        if (!self || !alive)
            throw RecordingFetchError(RecordingFetchError::Kind::cancelled, QStringLiteral("cancelled"));
        reply->deleteLater();
        if (cancelled_ || reply->error() == QNetworkReply::OperationCanceledError)
            throw RecordingFetchError(RecordingFetchError::Kind::cancelled, QStringLiteral("cancelled"));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status <= 399) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isEmpty())
                throw RecordingFetchError(RecordingFetchError::Kind::status,
                                          QStringLiteral("Server returned HTTP %1.").arg(status), status);
            url = url.resolved(target);
            continue;
        }
        if (status >= 400)
            throw RecordingFetchError(RecordingFetchError::Kind::status,
                                      status == 401 || status == 403
                                          ? QStringLiteral("Unauthenticated. Please sign in again.")
                                          : QStringLiteral("Server returned HTTP %1.").arg(status),
                                      status);
        if (status == 0) {
            const QString description = reply->errorString();
            throw RecordingFetchError(RecordingFetchError::Kind::network,
                                      description.isEmpty() ? QStringLiteral("Failed to load recording.")
                                                            : description);
        }
        FetchedRecording recording{reply->readAll(), mimeTypeOf(reply->rawHeader("content-type"))};
        if (recording.bytes.isEmpty())
            throw RecordingFetchError(RecordingFetchError::Kind::empty,
                                      QStringLiteral("Exception: Empty recording payload."));
        co_return recording;
    }
    throw RecordingFetchError(RecordingFetchError::Kind::network, QStringLiteral("Too many redirects"));
}
