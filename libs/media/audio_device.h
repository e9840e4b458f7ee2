#pragma once

#include <QString>

namespace kivora::media {

enum class AudioDeviceKind { Input, Output };

// Whether the sound server can be used, on which every device and stream depends.
enum class SoundServerState {
    Connecting,   // not heard from yet
    Answering,    // connected, and answers in time
    NotAnswering, // connected, but silent past a short bound (stopped, wedged): reachable for nothing
    Absent,       // there is none to connect to (not running, or gone)
};

// One microphone or speaker as the system's sound server names it.
struct AudioDevice {
    QString id;    // stable across runs (the sound server's device name); what preferences store
    QString label; // for people; may be empty
    AudioDeviceKind kind = AudioDeviceKind::Input;
    bool isDefault = false;

    friend bool operator==(const AudioDevice &, const AudioDevice &) = default;
};

} // namespace kivora::media
