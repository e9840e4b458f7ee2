#pragma once

#include "core/utils/operation_chain.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ClockTimer;

// The system alert sound. play() may throw; callers print the failure.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
};

enum class ActiveRingtoneEngine { none, mci, beep };
QString activeRingtoneEngineName(ActiveRingtoneEngine engine); // "none", "mci", "beep"

// The ringtone engine: extracts the shipped ringtone to a real file once per run, has the host loop
// it over the native audio channel, and beeps every 1.5 s when the host cannot play it. Play and stop
// run one after the other in call order, so a stop never overtakes the play before it.
class WindowsAudioService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds beepInterval{1500};
    static constexpr char ringtoneAssetKey[] = "assets/sounds/ringtone.wav";
    static constexpr char ringtoneFileName[] = "kivora_ringtone.wav";

    explicit WindowsAudioService(QObject *parent = nullptr);
    ~WindowsAudioService() override;

    static WindowsAudioService &instance();

    // The sound the beep fallback plays; the application sets the desktop's at start-up. Not owned.
    void setAlertSound(AlertSound *sound);

    // The first call extracts the ringtone file; later calls only print. Never throws.
    QCoro::Task<void> init();
    // Serialised; each caller gets its own operation's result.
    QCoro::Task<void> playRingtone();
    QCoro::Task<void> stopRingtone();

    bool isInitialized() const { return initialized_; }
    bool isPlaying() const { return isPlaying_; }
    ActiveRingtoneEngine activeEngine() const { return engine_; }
    std::optional<QString> ringtoneFilePath() const { return ringtoneFilePath_; }

    // Where the ringtone file goes: the application-support folder, else documents, else the
    // temporary folder.
    static QString ringtoneFolder();

private:
    QCoro::Task<void> playRingtoneImpl();
    QCoro::Task<void> stopRingtoneImpl();
    QCoro::Task<void> playWithNativeMci();
    void extractRingtoneToFile(bool forceReextract = false);
    bool ringtoneFileUsable() const;
    void playSystemBeep();
    void beepOnce();
    void cancelBeepTimer();

    OperationChain chain_;
    AlertSound *alertSound_ = nullptr;
    bool initialized_ = false;
    bool isPlaying_ = false;
    std::optional<QString> ringtoneFilePath_;
    QPointer<ClockTimer> beepTimer_;
    ActiveRingtoneEngine engine_ = ActiveRingtoneEngine::none;
};
