/*
 * Downloads an address by following redirects in its own loop, one request per hop. Each hop
 * checks the address, decides afresh whether the authorization may go along, waits for the reply
 * and then returns the body, moves to the redirect's target or throws. The origin and
 * authorization are settled once at the start, so calling a setter during a download affects only
 * later ones.
 */
#include "Features/call_history_feature/data/services/recording_downloader.h"

#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

int defaultPort(const QUrl &url) { return url.port(url.scheme() == u"https" ? 443 : 80); }

} // namespace

RecordingDownloader::RecordingDownloader(QObject *parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

bool RecordingDownloader::sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

// The address is taken by value: the coroutine outlives the call that started it, and the loop
// overwrites its copy at each redirect.
QCoro::Task<QByteArray> RecordingDownloader::download(QUrl url) {
    const QUrl origin = trustedOrigin_.value_or(QUrl(getBaseUrl()));
    const QByteArray authorization =
        authorization_.value_or(HttpClientFactory::getClient().defaultHeader("Authorization").value_or(QByteArray()));
    // Hop 0 is the original address, so a limit of 5 allows six requests; a redirect from the
    // sixth ends in the error below the loop.
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        if (!url.isValid() || url.isRelative())
            throw RecordingDownloadError("Invalid recording address: " + url.toDisplayString().toStdString());
        QNetworkRequest request(url);
        // Redirects are followed here, hop by hop, so the token never travels along to another host.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Compared at each hop, so a chain that leaves the origin and comes back carries the
        // header again on its return.
        if (!authorization.isEmpty() && sameOrigin(url, origin))
            request.setRawHeader("Authorization", authorization);
        QNetworkReply *reply = network_->get(request);
        // A reply that is already finished will not emit the signal again, and waiting for it
        // would never end.
        if (!reply->isFinished())
            co_await qCoro(reply, &QNetworkReply::finished);
        // Deletion waits for the event loop, so the reply can still be read below, and the paths
        // that throw need no cleanup of their own.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status <= 399) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isEmpty())
                throw RecordingDownloadError("A redirect without a target");
            url = url.resolved(target);
            continue;
        }
        // The status is 0 when no HTTP answer arrived, and then the network error's text is
        // reported instead.
        if (status != 200)
            throw RecordingDownloadError(status ? "The recording answered " + std::to_string(status)
                                                : reply->errorString().toStdString());
        co_return reply->readAll();
    }
    throw RecordingDownloadError("Too many redirects");
}
