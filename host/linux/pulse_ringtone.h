#pragma once

#include "host/linux/wav_file.h"

#include <memory>

namespace kivora::host {

class PulseAudioClient;

// Loops one sound on the default output until stopped; a new sound replaces the old one.
// The stream lives on PulseAudio's thread and is fed from memory, so stopping is immediate.
class PulseRingtone {
public:
    explicit PulseRingtone(PulseAudioClient &client);
    ~PulseRingtone(); // stops

    void start(PcmSound sound);
    void stop();

private:
    struct Playback;

    PulseAudioClient &client_;
    std::shared_ptr<Playback> playback_; // touched only on PulseAudio's thread
};

} // namespace kivora::host
