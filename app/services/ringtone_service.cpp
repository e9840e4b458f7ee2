/*
 * Passes ringtone requests to the audio engine and keeps a flag of its own, so that a play asked
 * for while one is on goes no further. playRingtone sets the flag and stopRingtone clears it, both
 * before they wait for the engine. A failure of either call is printed and handed to the error
 * log, not thrown to the caller.
 */
#include "services/ringtone_service.h"

#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/error_log_service.h"
#include "services/windows_audio_service.h"

namespace {

// What a thrown value that is no std::exception reads as on the console.

} // namespace

RingtoneService::RingtoneService(WindowsAudioService &engine) : engine_(engine) {}

RingtoneService &RingtoneService::instance() {
    // Built on the first call. The engine it refers to is never deleted, so the reference stays
    // valid until the process ends.
    static RingtoneService service(WindowsAudioService::instance());
    return service;
}

QCoro::Task<void> RingtoneService::init() {
    QCoro::Task<void> initializing = engine_.init();
    co_await std::move(initializing);
}

QCoro::Task<void> RingtoneService::playRingtone() {
#ifdef Q_OS_WIN
    const char *platform = "windows";
#else
    const char *platform = "linux";
#endif
    logInfoInBackground(QStringLiteral("[RingtoneService] playRingtone() called"),
                        Json{{"isPlaying", isPlaying_}, {"platform", platform}});
    if (isPlaying_) {
        logInfoInBackground(QStringLiteral("[RingtoneService] Already playing, skipping"));
        co_return;
    }
    std::exception_ptr failure;
    try {
        // Set before the wait, so a second call that comes while the engine is still starting is
        // skipped too.
        isPlaying_ = true;
        QCoro::Task<void> playing = engine_.playRingtone();
        co_await std::move(playing);
        logInfoInBackground(QStringLiteral("[RingtoneService] Ringtone started"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        printLine(QStringLiteral("RingtoneService: Error playing ringtone: ") +
                  errorText(failure, nonStandardErrorText));
        runDetached(ErrorLogService::instance().logCrash(CaughtError::fromException(failure),
                                                         QStringLiteral("[RingtoneService] Error playing ringtone")));
        // Without this the guard above would skip later plays until someone called stopRingtone.
        isPlaying_ = false;
    }
}

QCoro::Task<void> RingtoneService::stopRingtone() {
    logInfoInBackground(QStringLiteral("[RingtoneService] stopRingtone() called"), Json{{"isPlaying", isPlaying_}});
    std::exception_ptr failure;
    try {
        // Cleared before the wait: a play that comes while the engine is still stopping passes the
        // guard and reaches the engine. It stays cleared when the stop fails.
        isPlaying_ = false;
        QCoro::Task<void> stopping = engine_.stopRingtone();
        co_await std::move(stopping);
        logInfoInBackground(QStringLiteral("[RingtoneService] Ringtone stopped"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        printLine(QStringLiteral("RingtoneService: Error stopping ringtone: ") +
                  errorText(failure, nonStandardErrorText));
        runDetached(ErrorLogService::instance().logCrash(CaughtError::fromException(failure),
                                                         QStringLiteral("[RingtoneService] Error stopping ringtone")));
    }
}
