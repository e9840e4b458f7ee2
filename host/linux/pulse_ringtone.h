#pragma once

#include "host/linux/wav_file.h"

#include <functional>
#include <memory>

namespace kivora::host {

class PulseAudioClient;

// Loops one sound on the default output until stopped; a new sound replaces the old one.
// The stream lives on PulseAudio's thread and is fed from memory, so stopping is immediate.
// A ring that went with the sound server (a crash, a restart of the user's services) is
// opened again on the default output once a server is there, until stopped or replaced.
class PulseRingtone {
public:
    // Told once, on PulseAudio's thread: true when the server has taken the first sound, false
    // when there is no server, the stream failed, or the sound was stopped or replaced first.
    using Started = std::function<void(bool playing)>;

    explicit PulseRingtone(PulseAudioClient &client);
    ~PulseRingtone(); // stops

    void start(PcmSound sound, Started started);
    void stop();

private:
    struct Playback;

    PulseAudioClient &client_;
    std::shared_ptr<Playback> playback_; // touched only on PulseAudio's thread
};

} // namespace kivora::host
