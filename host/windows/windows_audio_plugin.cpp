/*
 * Handles calls on the audio channel for the Windows host. Registration gives the plugin to the
 * registrar and a handler to the channel; each call then goes to the shared channel code with this
 * object as its backend, which plays or stops the ringtone, lists or sets devices, and finds or
 * opens folders. One mutex covers both the ringtone map and the PlaySoundW calls, so a start and a
 * stop cannot interleave.
 */
#include "windows_audio_plugin.h"

#include "audio_endpoints.h"
#include "host/common/audio_breadcrumbs.h"
#include "native_crash_directory.h"
#include "text_conversion.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

namespace kivora::host {
namespace {

constexpr char kRingtoneAlias[] = "kivora_ringtone";
constexpr size_t kPathCapacity = MAX_PATH;

} // namespace

void WindowsAudioPlugin::RegisterWithRegistrar(standin::PluginRegistrar *registrar) {
    const standin::MethodChannel channel(registrar->messenger(), audio_channel::kChannelName);
    auto plugin = std::make_unique<WindowsAudioPlugin>();
    WindowsAudioPlugin *handler = plugin.get();
    // The handler holds a plain pointer. Moving the unique_ptr below leaves the object where it
    // is, so the pointer stays valid as long as the registrar keeps the plugin.
    channel.setMethodCallHandler(
        [handler](const engine::MethodCall &call, auto result) { handler->HandleMethodCall(call, std::move(result)); });
    registrar->addPlugin(std::move(plugin));
}

WindowsAudioPlugin::WindowsAudioPlugin() = default;

WindowsAudioPlugin::~WindowsAudioPlugin() {
    // Recorded like any stop, so a crash during shutdown shows it.
    recordAudioOp(AudioOp::StopRingtone);
    StopRingtone();
}

void WindowsAudioPlugin::HandleMethodCall(const engine::MethodCall &call,
                                          std::unique_ptr<standin::MethodResult> result) {
    // Shared ownership makes the lambda copyable, which a captured unique_ptr would not, and keeps
    // the result alive for an answer given later.
    std::shared_ptr<standin::MethodResult> shared = std::move(result);
    handleAudioChannelCall(call, *this, [shared](engine::MethodResponse response) { shared->answer(response); });
}

bool WindowsAudioPlugin::StartRingtone(const std::string &filePath) {
    const std::lock_guard lock(soundsMutex);
    const std::wstring path = Utf8ToWideString(filePath);
    if (path.empty())
        return false;
    // A missing file or a directory is refused before PlaySoundW, so a ringtone already playing
    // goes on.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        OutputDebugStringA("[WindowsAudioPlugin] Ringtone file missing or invalid");
        return false;
    }
    // Returns without waiting for the sound, which loops until a later PlaySoundW call;
    // SND_NODEFAULT keeps the system's default sound from replacing a file that cannot be found.
    const bool playing = PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
    if (playing)
        sounds[kRingtoneAlias] = filePath;
    return playing;
}

void WindowsAudioPlugin::StopRingtone() {
    const std::lock_guard lock(soundsMutex);
    sounds.clear();
    // Also silences a ringtone started while the map was already empty.
    PlaySoundW(nullptr, nullptr, 0);
}

void WindowsAudioPlugin::listDevices(bool isCapture, ChannelAnswer answer) { GetSystemAudioDevices(isCapture, answer); }

void WindowsAudioPlugin::setDefaultDevice(const std::string &deviceId, bool isCapture, ChannelAnswer answer) {
    SetSystemDefaultAudioDevice(deviceId, isCapture, answer);
}

bool WindowsAudioPlugin::GetCrashDumpDirectory(wchar_t *buffer, size_t size) {
    return GetNativeCrashDirectory(buffer, size);
}

std::optional<std::string> WindowsAudioPlugin::crashDumpDirectory() {
    wchar_t folder[kPathCapacity];
    if (!GetCrashDumpDirectory(folder, kPathCapacity))
        return std::nullopt;
    return WideStringToUtf8(folder);
}

bool WindowsAudioPlugin::openFolder(const std::string &path) {
    const std::wstring folder = Utf8ToWideString(path);
    const auto answer = ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; 32 or lower is an error.
    return reinterpret_cast<INT_PTR>(answer) > 32;
}

// The copy adds the terminator that a string_view need not have.
void WindowsAudioPlugin::debugLine(std::string_view line) { OutputDebugStringA(std::string(line).c_str()); }

} // namespace kivora::host
