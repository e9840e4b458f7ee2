#pragma once

#include "engine/plugin_registrar.h"
#include "host/common/audio_channel.h"
#include "host/linux/pulse_audio_client.h"
#include "host/linux/pulse_audio_devices.h"
#include "host/linux/pulse_ringtone.h"

#include <QObject>

#include <optional>
#include <string>

namespace kivora::host {

// Answers the native audio channel on Linux: the ringtone, the device list and the default
// device over PulseAudio, and the crash folder. The name is the channel's, shared with the
// Windows host.
class WindowsAudioPlugin : public engine::Plugin, public AudioBackend {
public:
    // Sets the channel's handler on the registrar's messenger and leaves the plug-in with the
    // registrar, which owns it from then on.
    static void registerWithRegistrar(engine::PluginRegistrar *registrar);

    WindowsAudioPlugin();
    ~WindowsAudioPlugin() override;

    void startRingtone(const std::string &filePath, RingtoneStarted started) override;
    void stopRingtone() override;
    void listDevices(bool isCapture, ChannelAnswer answer) override;
    void setDefaultDevice(const std::string &deviceId, bool isCapture, ChannelAnswer answer) override;
    std::optional<std::string> crashDumpDirectory() override;
    bool openFolder(const std::string &path) override;
    void debugLine(std::string_view line) override;

private:
    // Answers that PulseAudio's thread produces are handed to the thread that owns the plug-in.
    ChannelAnswer onOwnerThread(ChannelAnswer answer);

    QObject owner_; // declared first: queued answers die with it, after the rest
    PulseAudioClient client_;
    PulseRingtone ringtone_{client_};
    PulseAudioDevices devices_{client_};
};

} // namespace kivora::host
