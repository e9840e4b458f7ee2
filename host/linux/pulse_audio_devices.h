#pragma once

#include "host/common/audio_channel.h"

#include <string>

namespace kivora::host {

class PulseAudioClient;

// The sound server's outputs (sinks) and inputs (sources, without the monitors of outputs)
// and its default of each. Answers are given on PulseAudio's thread: wrap them to reach
// the caller's thread.
class PulseAudioDevices {
public:
    explicit PulseAudioDevices(PulseAudioClient &client) : client_(client) {}

    void list(bool isCapture, ChannelAnswer answer);
    // Makes the device the server's default output or input, after checking that it is one.
    void setDefault(const std::string &deviceId, bool isCapture, ChannelAnswer answer);

private:
    PulseAudioClient &client_;
};

} // namespace kivora::host
