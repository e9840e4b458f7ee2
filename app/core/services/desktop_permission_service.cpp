/*
 * Finds out whether the microphone can be used by opening a capture stream on the media engine and
 * disposing it, and runs the settings' microphone and speaker tests. Probes, test starts and test
 * stops go through chain_, so each waits for the one called before it. The speaker tone stays
 * outside the chain: its state is a shared SpeakerTone, and taking that out of speakerTone_ is how
 * a stop or a newer tone tells a suspended play that it is over. Failed results and exceptions
 * both end as a printed line and a plain answer.
 */
#include "core/services/desktop_permission_service.h"

#include "core/platform/media_engine_provider.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "libs/media/audio_playback.h"
#include "libs/media/media_engine.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

QString desktopPermissionStatusName(DesktopPermissionStatus status) {
    switch (status) {
    case DesktopPermissionStatus::granted:
        return QStringLiteral("granted");
    case DesktopPermissionStatus::denied:
        return QStringLiteral("denied");
    case DesktopPermissionStatus::permanentlyDenied:
        return QStringLiteral("permanentlyDenied");
    case DesktopPermissionStatus::systemBlocked:
        return QStringLiteral("systemBlocked");
    case DesktopPermissionStatus::unknown:
        break;
    }
    // Reached by unknown and by a value outside the enum. Without a default case the compiler can
    // warn when a new status has no name here.
    return QStringLiteral("unknown");
}

DesktopPermissionService::DesktopPermissionService(kivora::media::MediaEngine &engine, QObject *parent)
    : QObject(parent), engine_(engine) {}

DesktopPermissionService &DesktopPermissionService::instance() {
    static auto *service = new DesktopPermissionService(MediaEngineProvider::engine()); // lives until the process ends
    return *service;
}

// Keeps launcher_ non-null, which openSystemPrivacySettings relies on when it calls through it.
void DesktopPermissionService::setSettingsLauncher(SoundSettingsLauncher *launcher) {
    launcher_ = launcher ? launcher : &desktopLauncher_;
}

QCoro::Task<kivora::Result<>> DesktopPermissionService::probeMicrophone() {
    QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> opening = engine_.getUserMedia();
    const kivora::Result<kivora::media::MediaStreamPtr> stream = co_await std::move(opening);
    if (!stream)
        co_return kivora::Failure(stream.error());
    // A successful result with a null stream still counts as success; a real stream is disposed so
    // the probe does not keep the microphone open.
    if (*stream)
        (*stream)->dispose();
    co_return kivora::Result<>();
}

QCoro::Task<DesktopPermissionStatus> DesktopPermissionService::requestMicrophonePermission() {
    // The desktop has no runtime-permission prompt to ask first: opening the device is the request.
    return chain_.run<DesktopPermissionStatus>(
        [this] { return probeStatus(QStringLiteral("[DesktopPermissionService] getUserMedia failed: ")); });
}

QCoro::Task<DesktopPermissionStatus> DesktopPermissionService::checkMicrophonePermission() {
    return chain_.run<DesktopPermissionStatus>(
        [this] { return probeStatus(QStringLiteral("[DesktopPermissionService] Mic stream access error: ")); });
}

// Folds a failed result and a thrown exception into one Result, so both print failureLine with the
// reason and give the same status.
QCoro::Task<DesktopPermissionStatus> DesktopPermissionService::probeStatus(QString failureLine) {
    kivora::Result<> probed;
    try {
        QCoro::Task<kivora::Result<>> probe = probeMicrophone();
        probed = co_await std::move(probe);
    } catch (...) {
        probed = kivora::Failure(errorText(std::current_exception(), nonStandardErrorText));
    }
    if (probed)
        co_return DesktopPermissionStatus::granted;
    printLine(failureLine + probed.error());
    // No runtime-permission facility here can report a permanent denial.
    co_return DesktopPermissionStatus::systemBlocked;
}

QCoro::Task<bool> DesktopPermissionService::startMicTest(std::function<void(double)> onLevel) {
    return chain_.run<bool>([this, onLevel = std::move(onLevel)] { return startMicTestImpl(onLevel); });
}

QCoro::Task<bool> DesktopPermissionService::startMicTestImpl(std::function<void(double)> onLevel) {
    // A second start replaces the running test: the old one stops before the microphone is opened
    // again. started then stays a success unless a branch below stores a failure.
    micTest_.stop();
    kivora::Result<> started;
    try {
        QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> opening = engine_.getUserMedia();
        kivora::Result<kivora::media::MediaStreamPtr> stream = co_await std::move(opening);
        if (stream)
            micTest_.start(std::move(stream).value(), onLevel);
        else
            started = kivora::Failure(stream.error());
    } catch (...) {
        started = kivora::Failure(errorText(std::current_exception(), nonStandardErrorText));
    }
    if (started)
        co_return true;
    printLine(QStringLiteral("[DesktopPermissionService] Start mic test error: ") + started.error());
    if (onLevel)
        onLevel(0.0);
    co_return false;
}

// Queued rather than run directly: a stop called while a start is still opening its microphone
// would find nothing to stop, and the test would then begin after it.
QCoro::Task<void> DesktopPermissionService::stopMicTest() {
    return chain_.run<void>([this]() -> QCoro::Task<void> {
        micTest_.stop();
        co_return;
    });
}

// The tone playing on the speaker, and the timer that ends it.
struct DesktopPermissionService::SpeakerTone {
    std::unique_ptr<kivora::media::AudioPlayback> playback;
    kivora::media::MediaStreamPtr stream;
    QTimer end;

    // Can run twice for one tone, from endSpeakerTone and again when the waiting play resumes;
    // resetting the stream keeps it from being disposed a second time.
    void silence() {
        playback->stop();
        if (stream)
            stream->dispose();
        stream.reset();
    }
};

// Both kinds of failure are caught before the end, so onDone is reached on each path. After the
// wait only parameters and locals are used, not the service.
QCoro::Task<void> DesktopPermissionService::playSpeakerTestTone(std::function<void()> onDone) {
    kivora::Result<> played;
    try {
        QCoro::Task<kivora::Result<>> tone = playToneUntilEnded();
        played = co_await std::move(tone);
    } catch (...) {
        played = kivora::Failure(errorText(std::current_exception(), nonStandardErrorText));
    }
    if (!played)
        printLine(QStringLiteral("[DesktopPermissionService] Play test tone error: ") + played.error());
    if (onDone)
        onDone();
}

QCoro::Task<kivora::Result<>> DesktopPermissionService::playToneUntilEnded() {
    endSpeakerTone();
    auto tone = std::make_shared<SpeakerTone>();
    tone->playback = engine_.createPlayback();
    tone->end.setSingleShot(true);
    // Published before the first suspension, so a stop or a newer tone can already find this one
    // while its output is opening.
    speakerTone_ = tone;
    QPointer<DesktopPermissionService> self(this);
    QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> opening =
        engine_.createToneStream(speakerTestFrequencyHz);
    kivora::Result<kivora::media::MediaStreamPtr> stream = co_await std::move(opening);
    // The service may have been destroyed during the wait, so self is tested before the member is
    // read. The late stream belongs to nobody else yet and is disposed here.
    if (!self || speakerTone_ != tone) { // ended while its output opened
        if (stream)
            (*stream)->dispose();
        co_return kivora::Result<>();
    }
    kivora::Result<> playing = stream ? tone->playback->play((*stream)->getAudioTracks().constFirst())
                                      : kivora::Result<>(kivora::Failure(stream.error()));
    // Kept even when play failed, so that silence() below disposes it.
    if (stream)
        tone->stream = *stream;
    if (playing) {
        // The timer is the only thing this wait listens to. For a stop 300 ms into the 1000 ms
        // tone, endSpeakerTone restarts it with 0, and the play resumes at once instead of after
        // the other 700 ms.
        tone->end.start(speakerTestDuration);
        co_await qCoro(&tone->end, &QTimer::timeout);
    }
    tone->silence();
    // After an early end speakerTone_ may already hold a newer tone, which must not be cleared.
    if (self && speakerTone_ == tone)
        speakerTone_.reset();
    co_return playing;
}

void DesktopPermissionService::endSpeakerTone() {
    const std::shared_ptr<SpeakerTone> tone = std::exchange(speakerTone_, nullptr);
    if (!tone)
        return;
    tone->silence();
    // The waiting play then finishes on the next turn of the event loop.
    tone->end.start(0);
}

QCoro::Task<void> DesktopPermissionService::stopSpeakerTest() {
    endSpeakerTone();
    co_return;
}

bool DesktopPermissionService::openSystemPrivacySettings() {
    try {
        return launcher_->open();
    } catch (...) {
        printLine(QStringLiteral("[DesktopPermissionService] Error opening privacy settings: ") +
                  errorText(std::current_exception(), nonStandardErrorText));
    }
    return false;
}
