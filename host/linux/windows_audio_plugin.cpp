/*
 * Connects the audio method channel to PulseAudio, the desktop and the crash folder on Linux. A
 * call arrives in the registered handler, handleAudioChannelCall is given the plug-in as its
 * backend, and the response goes to the call's result. Answers that come from PulseAudio's thread
 * are posted through owner_ to its thread's event loop before they reach the caller.
 */
#include "host/linux/windows_audio_plugin.h"

#include "engine/method_channel.h"
#include "host/common/audio_breadcrumbs.h"
#include "host/linux/crash_folders.h"
#include "host/linux/wav_file.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

namespace kivora::host {

void WindowsAudioPlugin::registerWithRegistrar(engine::PluginRegistrar *registrar) {
    auto plugin = std::make_unique<WindowsAudioPlugin>();
    engine::MethodChannel channel(registrar->messenger(), audio_channel::kChannelName);
    // The handler keeps a bare pointer. The plug-in's address does not change when addPlugin takes
    // the unique_ptr below, but the pointer holds only as long as the registrar keeps the plug-in.
    channel.setMethodCallHandler(
        [self = plugin.get()](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            // A shared pointer lets the answering lambda be copied, which capturing the unique_ptr
            // would prevent.
            std::shared_ptr<engine::MethodResult> shared = std::move(result);
            handleAudioChannelCall(call, *self, [shared](engine::MethodResponse response) {
                switch (response.kind) {
                case engine::MethodResponse::Kind::Success:
                    return shared->success(std::move(response.value));
                case engine::MethodResponse::Kind::Error:
                    return shared->error(response.errorCode, response.errorMessage, std::move(response.value));
                case engine::MethodResponse::Kind::NotImplemented:
                    return shared->notImplemented();
                }
            });
        });
    registrar->addPlugin(std::move(plugin));
}

WindowsAudioPlugin::WindowsAudioPlugin() = default;

// ringtone_ ends the sound itself when the members are destroyed after this body.
WindowsAudioPlugin::~WindowsAudioPlugin() {
    // Stops through the same path as a call, so the breadcrumb shows it too.
    recordAudioOp(AudioOp::StopRingtone);
}

void WindowsAudioPlugin::startRingtone(const std::string &filePath, RingtoneStarted started) {
    // The file is read on the calling thread; when it is unusable, started is told before this
    // method returns and a ring already playing goes on.
    auto sound = readWavFile(filePath);
    if (!sound) {
        debugLine("[WindowsAudioPlugin] Ringtone file missing or invalid");
        started(false);
        return;
    }
    // PulseAudio's thread knows when the sound plays; the answer goes back to the owner's thread.
    ringtone_.start(std::move(*sound), [owner = &owner_, started = std::move(started)](bool playing) {
        QMetaObject::invokeMethod(
            owner, [started, playing] { started(playing); }, Qt::QueuedConnection);
    });
}

void WindowsAudioPlugin::stopRingtone() { ringtone_.stop(); }

void WindowsAudioPlugin::listDevices(bool isCapture, ChannelAnswer answer) {
    devices_.list(isCapture, onOwnerThread(std::move(answer)));
}

void WindowsAudioPlugin::setDefaultDevice(const std::string &deviceId, bool isCapture, ChannelAnswer answer) {
    devices_.setDefault(deviceId, isCapture, onOwnerThread(std::move(answer)));
}

std::optional<std::string> WindowsAudioPlugin::crashDumpDirectory() { return crashFolder(); }

bool WindowsAudioPlugin::openFolder(const std::string &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void WindowsAudioPlugin::debugLine(std::string_view line) {
    // The precision bounds the print, since a string_view need not end in a null.
    std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
}

// Wraps an answer so that another thread can call it: the response travels inside the queued call,
// and Qt drops calls still queued when owner_ is destroyed.
ChannelAnswer WindowsAudioPlugin::onOwnerThread(ChannelAnswer answer) {
    return [owner = &owner_, answer = std::move(answer)](engine::MethodResponse response) {
        QMetaObject::invokeMethod(
            owner, [answer, response = std::move(response)] { answer(response); }, Qt::QueuedConnection);
    };
}

} // namespace kivora::host
