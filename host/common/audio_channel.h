#pragma once

#include "engine/encodable_value.h"
#include "engine/standard_method_codec.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kivora::host {

// The native audio channel between the application and the host: names, argument checks
// and answers, shared by the Linux and the Windows host so both answer alike.
namespace audio_channel {

inline constexpr const char *kChannelName = "com.zambrel.kivora/windows_audio";
inline constexpr const char *kRegistrarName = "WindowsAudioPlugin";

namespace method {
inline constexpr const char *kPlayRingtone = "playRingtone";
inline constexpr const char *kStopRingtone = "stopRingtone";
inline constexpr const char *kSetVolume = "setVolume";
inline constexpr const char *kGetSystemAudioDevices = "getSystemAudioDevices";
inline constexpr const char *kSetSystemDefaultAudioDevice = "setSystemDefaultAudioDevice";
inline constexpr const char *kGetCrashDumpDirectory = "getCrashDumpDirectory";
inline constexpr const char *kOpenCrashDumpDirectory = "openCrashDumpDirectory";
} // namespace method

namespace key {
inline constexpr const char *kFilePath = "filePath";
inline constexpr const char *kVolume = "volume";
inline constexpr const char *kIsCapture = "isCapture";
inline constexpr const char *kDeviceId = "deviceId";
inline constexpr const char *kLabel = "label";
inline constexpr const char *kIsDefault = "isDefault";
} // namespace key

// Error codes and the messages that go with them.
namespace error {
inline constexpr const char *kInvalidArgument = "INVALID_ARGUMENT";
inline constexpr const char *kPlayFailed = "PLAY_FAILED";
inline constexpr const char *kPlayFailedMessage = "Failed to start native MCI playback";
inline constexpr const char *kComError = "COM_ERROR";
inline constexpr const char *kComInitMessage = "Failed to initialize COM";
inline constexpr const char *kEnumeratorMessage = "Failed to create device enumerator";
inline constexpr const char *kEnumerateMessage = "Failed to enumerate endpoints";
inline constexpr const char *kPolicyConfigMessage = "Failed to create IPolicyConfig - unsupported OS?";
inline constexpr const char *kInvalidDevice = "INVALID_DEVICE";
inline constexpr const char *kInvalidDeviceMessage = "Device does not exist, is not active, or has wrong type";
inline constexpr const char *kSetDefaultFailed = "SET_DEFAULT_FAILED";
inline constexpr const char *kSetDefaultFailedMessage = "Failed to set default endpoint for one or more roles";
inline constexpr const char *kPathError = "PATH_ERROR";
inline constexpr const char *kPathErrorMessage = "Failed to determine crash dump directory";
inline constexpr const char *kShellError = "SHELL_ERROR";
inline constexpr const char *kShellErrorMessage = "Failed to open crash dump directory";
inline constexpr const char *kNativeException = "NATIVE_EXCEPTION";
inline constexpr const char *kUnknownExceptionMessage = "Unknown native exception occurred";
} // namespace error

inline constexpr const char *kUnknownDeviceLabel = "Unknown device";

} // namespace audio_channel

// Receives the one answer of a call; may be called later, from the thread that delivers calls.
using ChannelAnswer = std::function<void(engine::MethodResponse)>;

// Whether a ringtone is playing; told once, may be later, from the thread that delivers calls.
using RingtoneStarted = std::function<void(bool started)>;

// One audio device as the channel lists it.
struct AudioDevice {
    std::string deviceId;
    std::string label;
    bool isDefault = false;
};
engine::EncodableValue encodeAudioDevices(const std::vector<AudioDevice> &devices);

// The system work behind the channel. Argument checks and breadcrumbs are done before any
// of these runs; each operation answers exactly once where it takes an answer.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts looping the file, replacing whatever the process played. Tells `started` once:
    // true when the sound is playing, false when the file is missing, a folder or cannot be
    // played, or the sound system cannot play it (then the application falls back to a beep).
    virtual void startRingtone(const std::string &filePath, RingtoneStarted started) = 0;
    virtual void stopRingtone() = 0;
    // Answers a list from encodeAudioDevices, or an error.
    virtual void listDevices(bool isCapture, ChannelAnswer answer) = 0;
    // Answers true, or an error.
    virtual void setDefaultDevice(const std::string &deviceId, bool isCapture, ChannelAnswer answer) = 0;
    // The crash folder (created), the same one the crash writer uses first; none when unknown.
    virtual std::optional<std::string> crashDumpDirectory() = 0;
    virtual bool openFolder(const std::string &path) = 0;
    // A diagnostic line for developers (a debugger or standard error).
    virtual void debugLine(std::string_view line) = 0;
};

// Checks the call's arguments, records its breadcrumb and runs it on the backend. Every call
// is answered exactly once: a wrong-case or unknown name with not implemented, an exception
// escaping the backend with "NATIVE_EXCEPTION" unless it had answered already.
void handleAudioChannelCall(const engine::MethodCall &call, AudioBackend &backend, ChannelAnswer answer);

} // namespace kivora::host
