#pragma once

#include <QString>

namespace kivora::media {

enum class AudioDeviceKind { Input, Output };

// One microphone or speaker as the system's sound server names it.
struct AudioDevice {
    QString id;    // stable across runs (the sound server's device name); what preferences store
    QString label; // for people; may be empty
    AudioDeviceKind kind = AudioDeviceKind::Input;
    bool isDefault = false;

    friend bool operator==(const AudioDevice &, const AudioDevice &) = default;
};

} // namespace kivora::media
