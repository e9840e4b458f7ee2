#pragma once

#include "host/common/audio_channel.h"
#include "standin_engine/method_channel.h"
#include "standin_engine/standin_engine.h"

#include <map>
#include <mutex>
#include <string>

namespace kivora::host {

// Answers the native audio channel: ringtone with PlaySound, devices with Core Audio, the
// crash folder. Argument checks and answers are the shared channel code's.
class WindowsAudioPlugin : public standin::Plugin, private AudioBackend {
public:
    static void RegisterWithRegistrar(standin::PluginRegistrar *registrar);

    WindowsAudioPlugin();
    ~WindowsAudioPlugin() override;

    void HandleMethodCall(const engine::MethodCall &call, std::unique_ptr<standin::MethodResult> result);

    // The same folder the crash writer uses, so the application always finds what it wrote.
    static bool GetCrashDumpDirectory(wchar_t *buffer, size_t size);

private:
    bool StartRingtone(const std::string &filePath);
    void StopRingtone();

    // AudioBackend
    // MCI has opened and started the file when it returns.
    void startRingtone(const std::string &filePath, RingtoneStarted started) override {
        started(StartRingtone(filePath));
    }
    void stopRingtone() override { StopRingtone(); }
    void listDevices(bool isCapture, ChannelAnswer answer) override;
    void setDefaultDevice(const std::string &deviceId, bool isCapture, ChannelAnswer answer) override;
    std::optional<std::string> crashDumpDirectory() override;
    bool openFolder(const std::string &path) override;
    void debugLine(std::string_view line) override;

    std::map<std::string, std::string> sounds; // alias -> file path
    std::mutex soundsMutex;
};

} // namespace kivora::host
