#pragma once

#include "core/services/microphone_level_test.h"
#include "core/services/sound_settings_launcher.h"
#include "core/utils/operation_chain.h"
#include "libs/base/result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kivora::media {
class MediaEngine;
}

enum class DesktopPermissionStatus { unknown, granted, denied, permanentlyDenied, systemBlocked };
QString desktopPermissionStatusName(DesktopPermissionStatus status); // "granted"

// Whether the application may use the microphone. On a desktop the system, not an in-app dialog,
// decides, so the test is to open a real capture stream and release it at once. Also the settings'
// microphone and speaker tests and the way to the system's sound settings. Request, check and the
// microphone test run one after the other in call order; nothing here throws to its caller.
class DesktopPermissionService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds speakerTestDuration{1000};
    static constexpr double speakerTestFrequencyHz = 440.0;

    explicit DesktopPermissionService(kivora::media::MediaEngine &engine, QObject *parent = nullptr);

    // The process's service, over the process's media engine.
    static DesktopPermissionService &instance();

    // Tests put their own launcher in; nullptr restores the desktop's. Not owned.
    void setSettingsLauncher(SoundSettingsLauncher *launcher);

    // granted, systemBlocked (no stream could be opened) or denied (unexpected failure).
    QCoro::Task<DesktopPermissionStatus> requestMicrophonePermission();
    // granted, permanentlyDenied, systemBlocked or unknown.
    QCoro::Task<DesktopPermissionStatus> checkMicrophonePermission();

    // Opens the chosen microphone and reports its level every 100 ms; false when it cannot open
    // (onLevel then gets 0.0 once).
    QCoro::Task<bool> startMicTest(std::function<void(double)> onLevel);
    QCoro::Task<void> stopMicTest();
    bool isMicTestRunning() const { return micTest_.isRunning(); }

    // Plays a short tone on the chosen speaker; onDone runs when it ends (also when stopped early or after a
    // failure). One tone at a time: a new one ends the one playing.
    QCoro::Task<void> playSpeakerTestTone(std::function<void()> onDone);
    // Ends the tone at once, also one still opening its output.
    QCoro::Task<void> stopSpeakerTest();
    bool isSpeakerTestRunning() const { return speakerTone_ != nullptr; }

    bool openSystemPrivacySettings();

private:
    // Opens and closes a capture stream; a failure prints failureLine and the reason.
    QCoro::Task<DesktopPermissionStatus> probeStatus(QString failureLine);
    QCoro::Task<bool> startMicTestImpl(std::function<void(double)> onLevel);
    // Opens a stream and releases it at once; throws when no stream can be had.
    QCoro::Task<kivora::Result<>> probeMicrophone();
    struct SpeakerTone;
    QCoro::Task<kivora::Result<>> playToneUntilEnded();
    void endSpeakerTone();

    kivora::media::MediaEngine &engine_;
    OperationChain chain_;
    MicrophoneLevelTest micTest_;
    std::shared_ptr<SpeakerTone> speakerTone_;
    SoundSettingsLauncher desktopLauncher_;
    SoundSettingsLauncher *launcher_ = &desktopLauncher_;
};
