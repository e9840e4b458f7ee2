/*
 * Downloads one recording over HTTP into a private file and hands back its path, size and audio
 * type, or throws a RecordingFetchError. The fetch coroutine sends one request per redirect hop
 * and sleeps until the reply finishes; meanwhile drainRecording moves arriving bytes into a
 * RecordingSink. The coroutine frame owns the sink, and the object holds a weak reference so its
 * destructor can still remove a partial file. Code running outside the frame cannot throw into it,
 * so it leaves a flag or a stored failure and aborts the reply. Once resumed, fetch turns these
 * into errors in a fixed order.
 */
#include "Features/crm_features/shared/logic/recording_fetch.h"

#include "Features/crm_features/shared/logic/recording_files.h"

#include "core/networking/answer_length.h"
#include "core/networking/base_url.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>

namespace {

int recordingDefaultPort(const QUrl &url) { return url.port(url.scheme().toLower() == u"https" ? 443 : 80); }

bool isWebScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

RecordingFetchError cancelledFetch() {
    return RecordingFetchError(RecordingFetchError::Kind::cancelled, QStringLiteral("cancelled"));
}

// Four significant digits: 268435456 bytes gives "256", 1572864 gives "1.5".
QString recordingMegabytes(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'g', 4); }

} // namespace

// The private file one answer's body goes into as it arrives; removed unless the fetch hands it on whole.
struct RecordingSink {
    // Null until a successful answer is drained, and null again once discarded or handed on.
    std::unique_ptr<QFile> file;
    // Counts bytes taken from the reply, before they are written.
    qint64 received = 0;
    // The first reason draining stopped; fetch throws it after the reply has finished.
    std::optional<RecordingFetchError> failure;

    ~RecordingSink() { discard(); }
    // May be called repeatedly: the fetch's destructor can discard first, and the sink's own
    // destructor then finds no file.
    void discard() {
        if (!file)
            return;
        file->close();
        QFile::remove(file->fileName());
        file.reset();
    }
};

namespace {

bool recordingAnswerSucceeded(const QNetworkReply *reply) {
    // Without an HTTP status the attribute converts to 0, which counts as no success.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

// Takes what has arrived of a successful answer into the sink's file; stops the reply past limit or when the
// file cannot be written.
void drainRecording(QNetworkReply *reply, RecordingSink &sink, qint64 limit) {
    // fetch drains once more after the reply ends, so a failed sink must take nothing further.
    if (sink.failure)
        return;
    if (!recordingAnswerSucceeded(reply)) {
        reply->skip(reply->bytesAvailable()); // an error page is not kept
        return;
    }
    // A declared length past the limit is refused before a file is created; the running count
    // below covers a missing or wrong header.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > limit) {
        // Recorded before the abort, because aborting finishes the reply and fetch then looks here
        // for the reason.
        sink.failure.emplace(
            RecordingFetchError::Kind::tooLarge,
            QStringLiteral("The recording is larger than %1 MB and cannot be loaded.").arg(recordingMegabytes(limit)));
        reply->abort();
        return;
    }
    if (!sink.file) {
        kivora::Result<std::unique_ptr<QFile>> created = recording_files::createPrivate(
            recording_files::extensionForMime(RecordingFetch::mimeTypeOf(reply->rawHeader("content-type"))));
        if (!created) {
            sink.failure.emplace(RecordingFetchError::Kind::file, created.error());
            reply->abort();
            return;
        }
        sink.file = std::move(created).value();
    }
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    while (reply->bytesAvailable() > 0) {
        const qint64 read = reply->read(piece.data(), piece.size());
        if (read <= 0)
            break;
        sink.received += read;
        // A body of exactly limit bytes passes; one byte more fails, and the piece that crosses
        // the limit is not written.
        if (sink.received > limit) {
            sink.failure.emplace(RecordingFetchError::Kind::tooLarge,
                                 QStringLiteral("The recording is larger than %1 MB and cannot be loaded.")
                                     .arg(recordingMegabytes(limit)));
            reply->abort();
            return;
        }
        if (sink.file->write(piece.constData(), read) != read) {
            sink.failure.emplace(RecordingFetchError::Kind::file, sink.file->errorString());
            reply->abort();
            return;
        }
    }
}

} // namespace

RecordingFetch::RecordingFetch(QObject *parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), stall_(Clock::instance().createTimer(this)) {
    connect(stall_, &ClockTimer::timeout, this, &RecordingFetch::abortStalled);
}

RecordingFetch::~RecordingFetch() {
    // Destroyed while an answer arrives (its dialog went with its window), the fetch is never resumed: its reply
    // goes with this object before the finish reaches the waiting frame, so the frame cannot remove the file.
    if (const std::shared_ptr<RecordingSink> sink = sink_.lock())
        sink->discard();
}

// "Audio/OGG; codecs=opus" gives "audio/ogg", while "text/html" or an empty header gives
// "audio/mpeg".
QString RecordingFetch::mimeTypeOf(const QByteArray &contentType) {
    QString type = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type.startsWith(QLatin1String("audio/")) ? type : QStringLiteral("audio/mpeg");
}

bool RecordingFetch::sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && recordingDefaultPort(a) == recordingDefaultPort(b);
}

void RecordingFetch::cancel() {
    // Set before the abort so that fetch, on waking, reports a cancellation instead of the network
    // error an abort leaves behind.
    cancelled_ = true;
    stall_->stop();
    if (running_)
        running_->abort();
}

// Runs when the stall timer expires; like cancel, it leaves the flag first and lets fetch throw.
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
    // With maxRedirects at 5, hops 0 to 5 allow six requests: the original and five redirects.
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        // Checked on every hop, so a redirect to another scheme is refused just as a bad first
        // address is.
        if (!url.isValid() || url.isRelative() || !isWebScheme(url) || url.host().isEmpty())
            throw RecordingFetchError(RecordingFetchError::Kind::refused, QStringLiteral("Failed to load recording."));
        QNetworkRequest request(url);
        // Redirects are followed here, hop by hop, so the token never travels along to another origin.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Accept", "*/*");
        // Decided afresh for each request: a hop elsewhere carries no token, and a hop back to the
        // origin carries it again.
        if (token && !token->isEmpty() && sameOrigin(url, origin))
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        QNetworkReply *reply = network_->get(request);
        // Qt holds what the reply has not handed on yet: keep that small, the body goes to the file.
        reply->setReadBufferSize(256 * 1024);
        running_ = reply;
        // Armed before anything arrives, so a server that never answers also runs into the limit.
        stall_->start(stallLimit, true);
        ClockTimer *stall = stall_;
        // 50 of 200 bytes reports 25. The clamp lifts 0 to 1 and holds a full count at 99, since
        // the checks after the last byte can still fail. Without a known total, the call still
        // restarts the stall timer.
        connect(reply, &QNetworkReply::downloadProgress, reply, [progress, stall](qint64 received, qint64 total) {
            stall->start(stallLimit, true);
            if (total > 0 && progress)
                progress(std::clamp(int(received * 100 / total), 1, 99));
        });
        connect(reply, &QNetworkReply::metaDataChanged, reply, [stall] { stall->start(stallLimit, true); });
        // Owned by this frame, so a cancelled or failed fetch removes its partial file.
        auto sink = std::make_shared<RecordingSink>();
        sink_ = sink;
        const qint64 limit = sizeLimit_;
        // Holds the sink weakly, so the connection cannot keep a partial file alive after the
        // frame has ended.
        connect(reply, &QNetworkReply::readyRead, reply, [reply, weak = std::weak_ptr(sink), limit] {
            if (const std::shared_ptr<RecordingSink> alive = weak.lock())
                drainRecording(reply, *alive, limit);
        });
        QPointer<QNetworkReply> alive(reply);
        // A reply already finished will not emit the signal again, and waiting for it would never
        // end.
        if (!reply->isFinished())
            co_await qCoro(reply, &QNetworkReply::finished);
        // Both pointers clear themselves if their object was deleted during the wait, so this
        // comes before any member or the reply is touched.
        if (!self || !alive)
            throw cancelledFetch();
        stall_->stop();
        // Deletion waits for the event loop, and nothing below suspends before this hop is done,
        // so the reply stays readable.
        reply->deleteLater();
        // Takes what is still buffered after the last readyRead.
        drainRecording(reply, *sink, limit);
        // Cancellation and stalling come before the status and transport checks, which would
        // otherwise blame the server or network for our own abort.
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
            // A relative target such as "/files/7" is resolved against the current address; an
            // absolute one replaces it.
            url = url.resolved(target);
            continue;
        }
        if (status >= 400)
            throw RecordingFetchError(RecordingFetchError::Kind::status,
                                      status == 401 || status == 403
                                          ? QStringLiteral("Unauthenticated. Please sign in again.")
                                          : QStringLiteral("Server returned HTTP %1.").arg(status),
                                      status);
        // Comes before the transport check: drainRecording's abort also sets a reply error, which
        // would hide a tooLarge or file failure.
        if (sink->failure)
            throw *sink->failure;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        // A status says only how the answer began: a connection lost half-way still has its 200.
        if (reply->error() != QNetworkReply::NoError || status == 0) {
            const QString description = reply->errorString();
            if (status != 0)
                throw RecordingFetchError(RecordingFetchError::Kind::incomplete,
                                          declared.isValid()
                                              ? QStringLiteral("The recording arrived incomplete (%1 of %2 bytes): %3")
                                                    .arg(sink->received)
                                                    .arg(declared.toLongLong())
                                                    .arg(description)
                                              : QStringLiteral("The recording arrived incomplete (%1 bytes): %2")
                                                    .arg(sink->received)
                                                    .arg(description));
            throw RecordingFetchError(RecordingFetchError::Kind::network,
                                      description.isEmpty() ? QStringLiteral("Failed to load recording.")
                                                            : description);
        }
        if (const std::optional<qint64> length = declaredLengthNotReached(*reply, sink->received))
            throw RecordingFetchError(
                RecordingFetchError::Kind::incomplete,
                QStringLiteral("The recording arrived incomplete (%1 of %2 bytes).").arg(sink->received).arg(*length));
        if (sink->received == 0 || !sink->file)
            throw RecordingFetchError(RecordingFetchError::Kind::empty,
                                      QStringLiteral("Exception: Empty recording payload."));
        // QFile buffers writes, so a full disk may show only here.
        if (!sink->file->flush())
            throw RecordingFetchError(RecordingFetchError::Kind::file, sink->file->errorString());
        sink->file->close();
        // Takes the name before the reset below, which leaves the sink's destructor nothing to
        // remove.
        FetchedRecording recording{sink->file->fileName(), sink->received,
                                   mimeTypeOf(reply->rawHeader("content-type"))};
        sink->file.reset(); // handed on whole: the caller owns it now
        co_return recording;
    }
    // Reached when the last permitted hop was itself a redirect; other answers return or throw
    // inside the loop.
    throw RecordingFetchError(RecordingFetchError::Kind::network, QStringLiteral("Too many redirects"));
}
