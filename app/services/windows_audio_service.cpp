/*
 * Plays the ringtone through the native host and falls back to a repeated beep when the host fails
 * or stays silent. Plays and stops are numbered as they are asked for and queued on chain_; a play
 * whose number is no longer the newest gives up. playWithNativeMci and stopRingtoneImpl reach the
 * host through askHost, which bounds the wait. isPlaying_, engine_ and beepTimer_ describe what
 * sounds now, and a late success from the host may still take over from the beep. The sound file
 * is copied from the assets first, because the host is given a path.
 */
#include "services/windows_audio_service.h"

#include "core/app/app_environment.h"
#include "core/app/app_paths.h"
#include "core/services/native_audio_channel.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/error_log_service.h"

#include "libs/base/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

using kivora::engine::EncodableMap;
using kivora::engine::EncodableValue;
using kivora::engine::MethodResponse;

namespace {

// Runs detached, so it can be used in plain functions and in catch blocks, where co_await is not
// allowed.
void logCrash(const std::exception_ptr &error, const QString &message) {
    runDetached(ErrorLogService::instance().logCrash(CaughtError::fromException(error), message));
}

// What a thrown value that is no std::exception reads as on the console.

} // namespace

QString activeRingtoneEngineName(ActiveRingtoneEngine engine) {
    // With no default branch a compiler can warn when an enumerator is added and not handled. The
    // return at the end also serves values outside the enumeration.
    switch (engine) {
    case ActiveRingtoneEngine::mci:
        return QStringLiteral("mci");
    case ActiveRingtoneEngine::beep:
        return QStringLiteral("beep");
    case ActiveRingtoneEngine::none:
        break;
    }
    return QStringLiteral("none");
}

WindowsAudioService::WindowsAudioService(QObject *parent) : QObject(parent) {}
WindowsAudioService::~WindowsAudioService() = default;

WindowsAudioService &WindowsAudioService::instance() {
    static auto *service = new WindowsAudioService; // lives until the process ends
    return *service;
}

void WindowsAudioService::setAlertSound(AlertSound *sound) { alertSound_ = sound; }

// Each later folder is tried only when the one before came back empty: application data, then
// documents, then the temporary folder.
QString WindowsAudioService::ringtoneFolder() {
    QString folder = AppPaths::applicationSupportDirectory();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QCoro::Task<void> WindowsAudioService::init() {
    if (initialized_) {
        printLine(QStringLiteral("WindowsAudioService: Already initialized"));
        co_return;
    }
    try {
        logInfoInBackground(QStringLiteral("[WindowsAudioService] Initializing native audio engine"));
        // Extraction reports its own failures and returns normally, so initialized_ is set even
        // when no file was written. playRingtoneImpl therefore checks the file again before it
        // plays.
        extractRingtoneToFile();
        initialized_ = true;
        logInfoInBackground(
            QStringLiteral("[WindowsAudioService] Native audio engine initialized successfully"),
            Json{{"ringtoneFile", ringtoneFilePath_ ? ringtoneFilePath_->toStdString() : std::string("null")}});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        printLine(QStringLiteral("WindowsAudioService: Error initializing: ") + errorText(error, nonStandardErrorText));
        logCrash(error, QStringLiteral("[WindowsAudioService] Failed to initialize native audio engine"));
    }
}

// A recorded path is not enough: the file may have been deleted or emptied since it was written.
bool WindowsAudioService::ringtoneFileUsable() const {
    if (!ringtoneFilePath_)
        return false;
    const QFileInfo file(*ringtoneFilePath_);
    return file.isFile() && file.size() >= 1;
}

void WindowsAudioService::extractRingtoneToFile(bool forceReextract) {
    if (!forceReextract && ringtoneFileUsable())
        return;
    try {
        logInfoInBackground(QStringLiteral("[WindowsAudioService] Extracting ringtone from assets"));
        const QString folder = ringtoneFolder();
        if (!kivora::private_files::makeFolder(folder))
            throw std::runtime_error("cannot create the folder " + folder.toStdString());
        const QString path = QDir(folder).filePath(QString::fromLatin1(ringtoneFileName));

        QFile asset(AppEnvironment::assetPath(QString::fromLatin1(ringtoneAssetKey)));
        // A missing asset is logged as a warning and not thrown. If no earlier extraction set the
        // path, playWithNativeMci goes straight to the beep.
        if (!asset.open(QIODevice::ReadOnly)) {
            runDetached(
                ErrorLogService::instance().log(QStringLiteral("[WindowsAudioService] No ringtone.wav found in assets"),
                                                LogSeverity::warning, LogOptions().withError(asset.errorString())));
            return;
        }
        const QByteArray bytes = asset.readAll();
        logInfoInBackground(QStringLiteral("[WindowsAudioService] Loaded ringtone.wav from assets"),
                            Json{{"size", bytes.size()}});

        // Written aside and renamed over the old file, so the host never plays half a file.
        QSaveFile file(path);
        // The order counts: commit() is reached only after a complete write. After a short write
        // the QSaveFile is destroyed uncommitted, which drops the new data and leaves the old file
        // as it was.
        if (!kivora::private_files::open(file, QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit())
            throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        // Recorded only after the commit, so a failed extraction keeps the earlier path, if there
        // was one.
        ringtoneFilePath_ = path;
        logInfoInBackground(QStringLiteral("[WindowsAudioService] Ringtone extracted successfully"),
                            Json{{"path", path.toStdString()}, {"size", bytes.size()}});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        printLine(QStringLiteral("WindowsAudioService: Error extracting ringtone: ") +
                  errorText(error, nonStandardErrorText));
        logCrash(error, QStringLiteral("[WindowsAudioService] Failed to extract ringtone"));
    }
}

QCoro::Task<void> WindowsAudioService::playRingtone() {
    // The number is taken when the call is made and not when the queued job runs. Play gets 1 and
    // a quick stop gets 2; when the play's job starts, 1 is not the newest and it ends without a
    // sound.
    const quint64 request = countRequest();
    return chain_.run<void>([this, request] { return playRingtoneImpl(request); });
}

QCoro::Task<void> WindowsAudioService::stopRingtone() {
    // Counted to outdate earlier plays. The number is not passed on, because a stop is carried out
    // even when newer requests follow it.
    countRequest();
    return chain_.run<void>([this] { return stopRingtoneImpl(); });
}

// Numbers a new play or stop and cuts short a play that is waiting for the host, so the newer
// request need not sit out the rest of hostAnswerBound.
quint64 WindowsAudioService::countRequest() {
    if (playWait_) {
        // Ended on the next turn, so the one asking finishes its own step first.
        QMetaObject::invokeMethod(
            this, [wait = *playWait_]() mutable { wait.complete(std::nullopt); }, Qt::QueuedConnection);
    }
    return ++requests_;
}

QCoro::Task<void> WindowsAudioService::playRingtoneImpl(quint64 request) {
    // Asked for before a later play or stop: that one decides, and this ring must not start after it.
    if (request != requests_) {
        printLine(QStringLiteral("WindowsAudioService: Ringtone not started: a later play or stop came first"));
        co_return;
    }
    // A beep that is still running stops at its next tick unless this playback turns it on again.
    isPlaying_ = false;
    // Covers a play that comes before anyone called init().
    if (!initialized_) {
        QCoro::Task<void> initializing = init();
        co_await std::move(initializing);
    }
    // The file can vanish between two rings, long after init() wrote it, so it is looked at before
    // each playback.
    if (!ringtoneFileUsable())
        extractRingtoneToFile(true);
    QCoro::Task<void> playing = playWithNativeMci(request);
    co_await std::move(playing);
}

// Sends one call to the host and waits for the first of three events: the reply, the end of
// hostAnswerBound or, with givesWay, a newer request. The last two both give an empty answer, so a
// caller that gives way must compare request numbers to tell them apart. A reply that comes after
// that goes to late, if one was given.
QCoro::Task<WindowsAudioService::HostAnswer> WindowsAudioService::askHost(std::string method, EncodableValue arguments,
                                                                          LateAnswer late, bool givesWay) {
    Completer<HostAnswer> answer;
    // Nothing resumes once the service is gone: its chain went with it.
    QPointer<WindowsAudioService> self(this);
    NativeAudioChannel::send(method, std::move(arguments),
                             [self, answer, late = std::move(late)](MethodResponse response) mutable {
                                 if (!self)
                                     return;
                                 if (!answer.isCompleted())
                                     answer.complete(std::move(response));
                                 else if (late)
                                     late(response);
                             });
    // The timer pointer is guarded because the timer may be gone by the time the wait ends; it is
    // tested before it is stopped below.
    QPointer<ClockTimer> bound =
        timers::singleShot(this, hostAnswerBound, [answer]() mutable { answer.complete(std::nullopt); });
    // Lets countRequest end this wait. It is reset as soon as the wait is over, so a later request
    // does not reach for one that has finished.
    if (givesWay)
        playWait_ = answer;
    HostAnswer result = co_await answer;
    if (givesWay)
        playWait_.reset();
    if (bound) {
        bound->stop();
        bound->deleteLater();
    }
    co_return result;
}

QCoro::Task<void> WindowsAudioService::playWithNativeMci(quint64 request) {
    // Without a file there is nothing to ask the host for, so the beep starts at once.
    if (!ringtoneFilePath_) {
        playSystemBeep();
        co_return;
    }
    std::exception_ptr failure;
    try {
        logInfoInBackground(QStringLiteral("[WindowsAudioService] Playing ringtone with native MCI engine"));
        EncodableValue arguments = EncodableMap{{"filePath", ringtoneFilePath_->toStdString()}};
        // The handler may run after this coroutine has ended, so it holds a guarded pointer and
        // the request number and not the locals.
        QPointer<WindowsAudioService> self(this);
        LateAnswer late = [self, request](const MethodResponse &answer) {
            if (self)
                self->onLatePlayAnswer(request, answer);
        };
        QCoro::Task<HostAnswer> asking = askHost("playRingtone", std::move(arguments), std::move(late), true);
        HostAnswer answer = co_await std::move(asking);
        // Must come before the test for an empty answer: a wait cut short by a stop is empty too,
        // and would otherwise count as a silent host and start the beep after the stop.
        if (request != requests_) {
            printLine(QStringLiteral("WindowsAudioService: Ringtone not started: a later play or stop came first"));
            co_return;
        }
        // Still the newest request, so an empty answer here means that the time ran out. The
        // exception leads to the beep below.
        if (!answer)
            throw NativeAudioError(
                QStringLiteral("NO_ANSWER"),
                QStringLiteral("The host did not answer within %1 s; its sound server may not be answering")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(hostAnswerBound).count()));
        NativeAudioChannel::successValue(std::move(*answer), "playRingtone");
        isPlaying_ = true;
        engine_ = ActiveRingtoneEngine::mci;
        logInfoInBackground(QStringLiteral("[WindowsAudioService] Native MCI ringtone started successfully"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        printLine(QStringLiteral("WindowsAudioService: Native MCI failed, trying system beep fallback: ") +
                  errorText(failure, nonStandardErrorText));
        logCrash(failure, QStringLiteral("[WindowsAudioService] Native MCI failed"));
        engine_ = ActiveRingtoneEngine::none;
        playSystemBeep();
    }
}

// Handles a reply that lost against the time limit. Say play 5 timed out and the beep began: a
// success that arrives while 5 is still the newest replaces the beep, but after a stop has taken 6
// it is ignored.
void WindowsAudioService::onLatePlayAnswer(quint64 request, const MethodResponse &answer) {
    // A later play or stop went to the host after this play and decides there; a refusal changes nothing.
    if (request != requests_ || !answer.isSuccess())
        return;
    // The host's ring began after all: it takes over from the beep.
    cancelBeepTimer();
    isPlaying_ = true;
    engine_ = ActiveRingtoneEngine::mci;
    logInfoInBackground(QStringLiteral("[WindowsAudioService] Native MCI ringtone started late; the beep stops"));
}

// Also runs from the timer's callback, so whatever the sound throws is caught and printed here,
// and the next tick tries again.
void WindowsAudioService::beepOnce() {
    if (!alertSound_) {
        printLine(QStringLiteral("Error playing system beep: no alert sound is set"));
        return;
    }
    try {
        alertSound_->play();
    } catch (...) {
        printLine(QStringLiteral("Error playing system beep: ") +
                  errorText(std::current_exception(), nonStandardErrorText));
    }
}

void WindowsAudioService::playSystemBeep() {
    isPlaying_ = true;
    engine_ = ActiveRingtoneEngine::beep;
    logInfoInBackground(QStringLiteral("[WindowsAudioService] Starting system beep fallback"));
    // The first beep does not wait for the timer.
    beepOnce();
    // An earlier play may have left its timer running; removing it keeps two beeps from
    // overlapping.
    cancelBeepTimer();
    beepTimer_ = timers::periodic(this, beepInterval, [this] {
        // playRingtoneImpl clears the flag without touching the timer, so the timer ends itself
        // here at its next tick.
        if (isPlaying_)
            beepOnce();
        else
            cancelBeepTimer();
    });
}

void WindowsAudioService::cancelBeepTimer() {
    if (!beepTimer_)
        return;
    beepTimer_->stop();
    // Not deleted on the spot, because this also runs inside the timer's own callback. Clearing
    // the pointer makes a repeated cancel do nothing.
    beepTimer_->deleteLater();
    beepTimer_.clear();
}

QCoro::Task<void> WindowsAudioService::stopRingtoneImpl() {
    logInfoInBackground(QStringLiteral("[WindowsAudioService] stopRingtone() called"),
                        Json{{"isPlaying", isPlaying_}, {"engine", activeRingtoneEngineName(engine_).toStdString()}});
    // The local state is reset before the host is asked, so the beep falls silent at once even if
    // the host takes its time or never answers.
    isPlaying_ = false;
    cancelBeepTimer();
    engine_ = ActiveRingtoneEngine::none;
    std::exception_ptr failure;
    try {
        // No late handler: a reply after the time limit has nothing left to change here. This wait
        // does not give way either, so a newer request does not cut it short.
        QCoro::Task<HostAnswer> asking = askHost("stopRingtone", EncodableValue(), nullptr, false);
        HostAnswer answer = co_await std::move(asking);
        if (!answer)
            throw NativeAudioError(QStringLiteral("NO_ANSWER"),
                                   QStringLiteral("The host did not answer within %1 s")
                                       .arg(std::chrono::duration_cast<std::chrono::seconds>(hostAnswerBound).count()));
        NativeAudioChannel::successValue(std::move(*answer), "stopRingtone");
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed stop is printed and not thrown. isPlaying_ and engine_ stay reset, and the next
    // queued request can go on.
    if (failure)
        printLine(QStringLiteral("WindowsAudioService: Error stopping MCI: ") +
                  errorText(failure, nonStandardErrorText));
    logInfoInBackground(QStringLiteral("[WindowsAudioService] Ringtone stopped"));
}
