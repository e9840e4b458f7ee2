#pragma once

#include "core/utils/completer.h"
#include "core/widgets/overlay_layer.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QStackedLayout;
class RecordingFetch;

// The modal dialog through which the agent hears one call recording: it fetches the recording with
// the session's token, writes it to the temporary folder and opens it in the system's player, then
// offers to play it again and to save it. There is no player of its own.
class CallListenDialog : public OverlayLayer {
    Q_OBJECT
public:
    struct Call {
        std::optional<QString> callTimeIso;
        std::optional<QString> listenUrl;
        std::optional<QString> agent;
        std::optional<QString> talkTime;
        QString title;
        std::optional<QString> ringTimeStr;
        std::optional<QString> totalDurationStr;
    };

    // Opens the dialog over context's window; completes when it closes.
    static QCoro::Task<void> show(QWidget *context, std::optional<QString> callTimeIso,
                                  std::optional<QString> listenUrl, std::optional<QString> agent,
                                  std::optional<QString> talkTime, QString title,
                                  std::optional<QString> ringTimeStr = std::nullopt,
                                  std::optional<QString> totalDurationStr = std::nullopt);

    CallListenDialog(QWidget *host, Call call);
    ~CallListenDialog() override;

    Completer<bool> closed() const { return closed_; }
    void close();
    // Cancels the running fetch and fetches again.
    QCoro::Task<void> reload();

    int progress() const { return progress_; }
    bool hasError() const { return error_; }
    QString errorMessage() const { return errorMessage_.value_or(QStringLiteral("Failed to load recording.")); }
    bool hasRecording() const { return !recording_.isEmpty(); }
    QString subtitle() const;
    QRect cardRect() const;
    // The private file the system's player was last given.
    QString lastPlayedFile() const { return lastPlayed_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override;

private:
    QCoro::Task<void> fetchAndRender();
    QCoro::Task<void> playDesktopAudio(QString recording, QString mimeType);
    QCoro::Task<void> saveRecording();
    void render();
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildFooter();

    Call call_;
    QPointer<RecordingFetch> fetch_;
    QString lastPlayed_;
    // The fetched recording's private file; each later Play opens a copy of it.
    QString recording_;
    bool recordingOpened_ = false;
    // Why the last Play opened nothing; Save as still works then.
    std::optional<QString> playError_;
    std::optional<QString> mimeType_;
    bool saving_ = false;
    int progress_ = 0;
    bool error_ = false;
    std::optional<QString> errorMessage_;
    Completer<bool> closed_;
    bool closing_ = false;

    QWidget *card_ = nullptr;
    QWidget *progressBar_ = nullptr;
    QStackedLayout *bodyFaces_ = nullptr;
    QWidget *preparing_ = nullptr;
    QWidget *ready_ = nullptr;
    QWidget *errorOverlay_ = nullptr;
    QLabel *errorText_ = nullptr;
    QAbstractButton *saveButton_ = nullptr;
    QLabel *playErrorLabel_ = nullptr;
};
