#pragma once

#include <QCoroTask>

class WindowsAudioService;

// The incoming-call ringtone as the dial panel uses it: a guard that skips a second play while one
// is on, in front of the ringtone engine. Nothing here throws to the caller.
class RingtoneService {
public:
    explicit RingtoneService(WindowsAudioService &engine);

    static RingtoneService &instance();

    QCoro::Task<void> init();
    QCoro::Task<void> playRingtone();
    QCoro::Task<void> stopRingtone();

    bool isPlaying() const { return isPlaying_; }

private:
    WindowsAudioService &engine_;
    bool isPlaying_ = false;
};
