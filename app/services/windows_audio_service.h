#pragma once

#include "core/utils/completer.h"
#include "core/utils/operation_chain.h"
#include "engine/standard_method_codec.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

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
// run one after the other in call order, so a stop never overtakes the play before it; a play still
// waiting for the host gives way to a play or stop asked for later, and nothing of it starts then.
class WindowsAudioService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds beepInterval{1500};
    // How long a play or a stop waits for the host's answer. A host whose sound server does not
    // answer (stopped, wedged) answers only when libpulse gives up, 30 s on, or never: the call would
    // not ring at all meanwhile, and a stop queued behind would wait as long.
    static constexpr std::chrono::milliseconds hostAnswerBound{2000};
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
    using HostAnswer = std::optional<kivora::engine::MethodResponse>;
    using LateAnswer = std::function<void(const kivora::engine::MethodResponse &)>;

    // Counts a play or stop request when it is asked for, not when its turn comes.
    quint64 countRequest();
    QCoro::Task<void> playRingtoneImpl(quint64 request);
    QCoro::Task<void> stopRingtoneImpl();
    QCoro::Task<void> playWithNativeMci(quint64 request);
    // The host's answer, or none when it kept it past hostAnswerBound or (for a play) a later request
    // ended the wait first; an answer that comes after that goes to `late`.
    QCoro::Task<HostAnswer> askHost(std::string method, kivora::engine::EncodableValue arguments, LateAnswer late,
                                    bool givesWay);
    void onLatePlayAnswer(quint64 request, const kivora::engine::MethodResponse &answer);
    void extractRingtoneToFile(bool forceReextract = false);
    bool ringtoneFileUsable() const;
    void playSystemBeep();
    void beepOnce();
    void cancelBeepTimer();

    OperationChain chain_;
    quint64 requests_ = 0;                          // plays and stops asked for so far
    std::optional<Completer<HostAnswer>> playWait_; // the wait of the play at the host, while it lasts
    AlertSound *alertSound_ = nullptr;
    bool initialized_ = false;
    bool isPlaying_ = false;
    std::optional<QString> ringtoneFilePath_;
    QPointer<ClockTimer> beepTimer_;
    ActiveRingtoneEngine engine_ = ActiveRingtoneEngine::none;
};
