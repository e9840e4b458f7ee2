#include "Features/crm_features/shared/logic/recording_fetch.h"

#include "core/networking/base_url.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

int recordingDefaultPort(const QUrl &url) { return url.port(url.scheme().toLower() == u"https" ? 443 : 80); }

bool isWebScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

RecordingFetchError cancelledFetch() {
    return RecordingFetchError(RecordingFetchError::Kind::cancelled, QStringLiteral("cancelled"));
}

} // namespace

RecordingFetch::RecordingFetch(QObject *parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), stall_(Clock::instance().createTimer(this)) {
    connect(stall_, &ClockTimer::timeout, this, &RecordingFetch::abortStalled);
}

QString RecordingFetch::mimeTypeOf(const QByteArray &contentType) {
    QString type = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type.startsWith(QLatin1String("audio/")) ? type : QStringLiteral("audio/mpeg");
}

bool RecordingFetch::sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && recordingDefaultPort(a) == recordingDefaultPort(b);
}

void RecordingFetch::cancel() {
    cancelled_ = true;
    stall_->stop();
    if (running_)
        running_->abort();
}

void RecordingFetch::abortStalled() {
    stalled_ = true;
    if (running_)
        running_->abort();
}

QCoro::Task<FetchedRecording> RecordingFetch::fetch(QUrl url, std::function<void(int)> progress) {
    cancelled_ = false;
    stalled_ = false;
    const std::optional<QString> token = SharedPref::preferences().getString(QStringLiteral("accessToken"));
    const QUrl origin = trustedOrigin_.value_or(QUrl(getBaseUrl()));
    QPointer<RecordingFetch> self(this);
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        if (!url.isValid() || url.isRelative() || !isWebScheme(url) || url.host().isEmpty())
            throw RecordingFetchError(RecordingFetchError::Kind::refused, QStringLiteral("Failed to load recording."));
        QNetworkRequest request(url);
        // Redirects are followed here, hop by hop, so the token never travels along to another origin.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Accept", "*/*");
        if (token && !token->isEmpty() && sameOrigin(url, origin))
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        QNetworkReply *reply = network_->get(request);
        running_ = reply;
        stall_->start(stallLimit, true);
        ClockTimer *stall = stall_;
        connect(reply, &QNetworkReply::downloadProgress, reply, [progress, stall](qint64 received, qint64 total) {
            stall->start(stallLimit, true);
            if (total > 0 && progress)
                progress(std::clamp(int(received * 100 / total), 1, 99));
        });
        connect(reply, &QNetworkReply::metaDataChanged, reply, [stall] { stall->start(stallLimit, true); });
        QPointer<QNetworkReply> alive(reply);
        if (!reply->isFinished())
            co_await qCoro(reply, &QNetworkReply::finished);
        if (!self || !alive)
            throw cancelledFetch();
        stall_->stop();
        reply->deleteLater();
        if (cancelled_)
            throw cancelledFetch();
        if (stalled_)
            throw RecordingFetchError(RecordingFetchError::Kind::stalled,
                                      QStringLiteral("The recording stopped arriving. Please try again."));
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
