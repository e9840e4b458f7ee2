#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

// Why a recording fetch failed; cancelled when its fetch was cancelled.
class RecordingFetchError : public std::runtime_error {
public:
    enum class Kind { cancelled, status, network, empty };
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

struct FetchedRecording {
    QByteArray bytes;
    QString mimeType; // always "audio/…"
};

// One recording fetched for the listen dialog, with the stored bearer token, no time-out and no
// forced sign-out on 401. The token goes only to the tenant's own origin: a redirect elsewhere is
// followed without it. Statuses below 400 succeed.
class RecordingFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRedirects = 5;

    explicit RecordingFetch(QObject *parent = nullptr);

    // Progress in whole percent (1 to 99) while the total size is known. Throws RecordingFetchError.
    QCoro::Task<FetchedRecording> fetch(QUrl url, std::function<void(int)> progress);
    // The running fetch ends with a cancelled error.
    void cancel();

    // The answer's type cut at ";" and trimmed; "audio/mpeg" when missing or not "audio/…".
    static QString mimeTypeOf(const QByteArray &contentType);

private:
    QNetworkAccessManager *network_;
    QPointer<QNetworkReply> running_;
    bool cancelled_ = false;
};
