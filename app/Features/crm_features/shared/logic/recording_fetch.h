#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ClockTimer;
class QNetworkAccessManager;
class QNetworkReply;
struct RecordingSink;

// Why a recording fetch failed; cancelled when its fetch was cancelled.
class RecordingFetchError : public std::runtime_error {
public:
    enum class Kind { cancelled, status, network, incomplete, tooLarge, file, empty, refused, stalled };
    RecordingFetchError(Kind kind, QString text, int status = 0)
        : std::runtime_error(text.toStdString()), kind_(kind), text_(std::move(text)), status_(status) {}

    Kind kind() const { return kind_; }
    const QString &text() const { return text_; }
    int status() const { return status_; }

private:
    Kind kind_;
    QString text_;
    int status_;
};

// A whole recording, in a new private file of recording_files (0600) that the caller now owns.
struct FetchedRecording {
    QString path;
    qint64 size = 0;
    QString mimeType; // lower case, always "audio/…"
};

// Fetches one call recording with the stored bearer token, apart from the shared API client: no forced
// sign-out on 401. The token goes only to the tenant API's own origin (scheme, host and port): redirects are
// followed hop by hop and a hop to another origin goes without it. Only http and https are fetched. A fetch
// that receives nothing for stallLimit fails, so a hung server never leaves the caller waiting for ever.
// Statuses below 400 succeed, and only with the whole body: a transport error or fewer bytes than the
// declared length fails. The body goes to a private file as it arrives, never whole into memory, and a body
// past sizeLimit stops the fetch.
class RecordingFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRedirects = 5;
    static constexpr std::chrono::seconds stallLimit{30};
    static constexpr qint64 maxRecordingBytes = 256 * 1024 * 1024;

    explicit RecordingFetch(QObject *parent = nullptr);
    ~RecordingFetch() override;

    // The trusted origin defaults to that of the stored session's base URL.
    void setTrustedOrigin(const QUrl &origin) { trustedOrigin_ = origin; }
    // The most bytes a recording may have; maxRecordingBytes unless a test lowers it.
    void setSizeLimit(qint64 bytes) { sizeLimit_ = bytes; }

    // Progress in whole percent (1 to 99) while the total size is known. Throws RecordingFetchError.
    QCoro::Task<FetchedRecording> fetch(QUrl url, std::function<void(int)> progress = {});
    // The running fetch ends with a cancelled error.
    void cancel();

    // The answer's type cut at ";", trimmed and lower-cased; "audio/mpeg" when missing or not "audio/…".
    static QString mimeTypeOf(const QByteArray &contentType);
    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    void abortStalled();

    QNetworkAccessManager *network_;
    QPointer<QNetworkReply> running_;
    // The running answer's file: a fetch destroyed with its owner never resumes to remove it.
    std::weak_ptr<RecordingSink> sink_;
    ClockTimer *stall_;
    std::optional<QUrl> trustedOrigin_;
    qint64 sizeLimit_ = maxRecordingBytes;
    bool cancelled_ = false;
    bool stalled_ = false;
};
