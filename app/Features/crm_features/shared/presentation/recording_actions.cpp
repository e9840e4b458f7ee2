#include "Features/crm_features/shared/presentation/recording_actions.h"

#include "Features/crm_features/shared/logic/recording_fetch.h"
#include "Features/crm_features/shared/logic/recording_files.h"

#include "core/services/desktop_seams.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QPointer>

namespace recording_actions {

namespace {

// The recording, or why it could not be fetched; onProgress gets 0 to 1 while the size is known.
QCoro::Task<kivora::Result<FetchedRecording>> fetchRecording(QString url, std::function<void(double)> onProgress) {
    RecordingFetch fetch;
    try {
        auto progress = [onProgress](int percent) {
            if (onProgress)
                onProgress(percent / 100.0);
        };
        QCoro::Task<FetchedRecording> fetching = fetch.fetch(QUrl(url), progress);
        co_return co_await std::move(fetching);
    } catch (const RecordingFetchError &error) {
        co_return kivora::Failure(error.text());
    }
}

// The fetched file, removed once it has been copied where it goes (or not).
struct FetchedFileGuard {
    QString path;
    FetchedFileGuard(QString file) : path(std::move(file)) {}
    ~FetchedFileGuard() { QFile::remove(path); }
    FetchedFileGuard(const FetchedFileGuard &) = delete;
    FetchedFileGuard &operator=(const FetchedFileGuard &) = delete;
};

} // namespace

QCoro::Task<std::optional<QString>> askSavePath(QWidget *context, QString suggestedName) {
    // Opened window-modal and awaited, so the event loop keeps running (and tests can answer it).
    // Not deleted on close: the awaited signal arrives queued, after a deletion on close would have run.
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("recordingSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Audio (*.mp3 *.m4a *.aac *.wav *.ogg)"));
    dialog->selectFile(suggestedName);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    dialog->deleteLater();
    if (!result || *result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

QCoro::Task<kivora::Result<std::optional<QString>>> download(QWidget *context, QString url, QString suggestedName,
                                                             std::function<void(double)> onProgress) {
    QPointer<QWidget> guard(context);
    QCoro::Task<kivora::Result<FetchedRecording>> fetching = fetchRecording(url, onProgress);
    const kivora::Result<FetchedRecording> fetched = co_await std::move(fetching);
    if (!fetched)
        co_return kivora::Failure(fetched.error());
    const FetchedRecording &recording = *fetched;
    const FetchedFileGuard fetchedFile{recording.path};
    if (!guard)
        co_return std::optional<QString>();
    const QString name =
        recording_files::saveName(suggestedName, recording_files::extensionForMime(recording.mimeType));
    QCoro::Task<std::optional<QString>> asking = askSavePath(guard, name);
    const std::optional<QString> path = co_await std::move(asking);
    if (!path)
        co_return std::optional<QString>();
    const kivora::Result<QString> written = recording_files::copyTo(recording.path, *path);
    if (!written)
        co_return kivora::Failure(written.error());
    co_return std::optional<QString>(*written);
}

QCoro::Task<kivora::Result<QString>> share(QString url, std::function<void(double)> onProgress, QString subject,
                                           QString fileName, QString text) {
    QCoro::Task<kivora::Result<FetchedRecording>> fetching = fetchRecording(url, onProgress);
    const kivora::Result<FetchedRecording> fetched = co_await std::move(fetching);
    if (!fetched)
        co_return kivora::Failure(fetched.error());
    const FetchedRecording &recording = *fetched;
    const FetchedFileGuard fetchedFile{recording.path};
    const kivora::Result<QString> folder = recording_files::shareFolder();
    if (!folder)
        co_return kivora::Failure(folder.error());
    const QString name = recording_files::saveName(fileName, recording_files::extensionForMime(recording.mimeType));
    const kivora::Result<QString> written = recording_files::copyTo(recording.path, *folder + QLatin1Char('/') + name);
    if (!written)
        co_return kivora::Failure(written.error());
    // The desktop has no share sheet to take the subject and text, and the console must not show them: they
    // carry the caller's number and the agent's name.
    Q_UNUSED(subject);
    Q_UNUSED(text);
    const bool copied = DesktopSeams::copyToClipboard(*written);
    const bool shown = DesktopSeams::openFolder(*folder);
    if (!copied && !shown)
        co_return kivora::Failure(QStringLiteral("Sharing is not available on this computer."));
    co_return *written;
}

} // namespace recording_actions
