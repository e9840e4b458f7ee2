#include "core/services/audio_device_service.h"

#include "core/platform/media_engine_provider.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/shared_pref.h"
#include "core/services/system_audio_service.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "libs/media/media_engine.h"
#include "libs/media/peer_connection.h"
#include "services/diagnostics/caught_error.h"

#include <QHash>

#include <algorithm>

using kivora::media::AudioDevice;
using kivora::media::AudioDeviceKind;
using kivora::media::MediaStreamPtr;
using kivora::media::PeerConnection;

namespace {

// What a thrown value that is no std::exception reads as on the console.

QString kindName(AudioDeviceKind kind) {
    return kind == AudioDeviceKind::Input ? QStringLiteral("audioinput") : QStringLiteral("audiooutput");
}

QString storedId(const char *key) {
    try {
        return SharedPref::preferences().getString(QString::fromLatin1(key)).value_or(QString());
    } catch (const std::exception &error) {
        printLine(QStringLiteral("[AudioDeviceService] Failed to read ") + QString::fromLatin1(key) +
                  QStringLiteral(": ") + QString::fromUtf8(error.what()));
        return {};
    }
}

} // namespace

AudioDeviceOption AudioDeviceOption::fromDevice(const AudioDevice &device) {
    return AudioDeviceOption{device.id, device.label.isEmpty() ? QStringLiteral("Unknown device") : device.label};
}

size_t qHash(const AudioDeviceOption &option, size_t seed) { return qHash(option.deviceId, seed); }

AudioDeviceService::AudioDeviceService(kivora::media::MediaEngine &engine, DesktopPermissionService &permission,
                                       SystemAudioService &systemAudio, QObject *parent)
    : QObject(parent), engine_(engine), permission_(permission), systemAudio_(systemAudio) {
    connect(&engine_, &kivora::media::MediaEngine::soundServerStateChanged, this,
            &AudioDeviceService::soundServerStateChanged);
}

AudioDeviceService::~AudioDeviceService() { releaseSwitchedStreams(true); }

AudioDeviceService &AudioDeviceService::instance() {
    // Lives until the process ends, like the engine it uses.
    static auto *service = new AudioDeviceService(MediaEngineProvider::engine(), DesktopPermissionService::instance(),
                                                  SystemAudioService::instance());
    return *service;
}

void AudioDeviceService::startMonitoringDeviceChanges() {
    if (monitoring_)
        return;
    try {
        connect(&engine_, &kivora::media::MediaEngine::devicesChanged, this, &AudioDeviceService::devicesChanged);
        monitoring_ = true;
    } catch (...) {
        printLine(QStringLiteral("[AudioDeviceService] Unable to listen for device changes: ") +
                  errorText(std::current_exception(), nonStandardErrorText));
    }
}

QStringList AudioDeviceService::microphoneIds() const {
    QStringList ids;
    for (const AudioDevice &device : engine_.inputDevices())
        ids << device.id;
    return ids;
}

kivora::media::SoundServerState AudioDeviceService::soundServerState() const { return engine_.soundServerState(); }

bool AudioDeviceService::soundServerUsable(kivora::media::SoundServerState state) {
    using kivora::media::SoundServerState;
    return state == SoundServerState::Answering || state == SoundServerState::Connecting;
}

QCoro::Task<void> AudioDeviceService::ensureMicrophonePermission() {
    // Without a sound server there is no microphone to ask for, and one that does not answer would only
    // hold the lists back: they come at once, and the permission is asked at a listing after it is back.
    if (permissionGranted_ || !soundServerUsable(engine_.soundServerState()))
        co_return;
    QCoro::Task<DesktopPermissionStatus> request = permission_.requestMicrophonePermission();
    const DesktopPermissionStatus status = co_await std::move(request);
    permissionGranted_ = status == DesktopPermissionStatus::granted;
}

QCoro::Task<QList<AudioDeviceOption>> AudioDeviceService::getOutputDevices() {
    return listDevices(AudioDeviceKind::Output);
}
QCoro::Task<QList<AudioDeviceOption>> AudioDeviceService::getInputDevices() {
    return listDevices(AudioDeviceKind::Input);
}

QCoro::Task<QList<AudioDeviceOption>> AudioDeviceService::listDevices(AudioDeviceKind kind) {
    QList<AudioDeviceOption> options;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> permission = ensureMicrophonePermission();
        co_await std::move(permission);
        // What the sound server has now, not only what its messages have told so far; a server that
        // does not answer leaves the lists it last told. One known not to answer is not waited for again:
        // its lists come at once, and the reading's answer, when it comes, reports the change.
        if (engine_.soundServerState() == kivora::media::SoundServerState::NotAnswering) {
            engine_.refreshDevices();
        } else {
            QCoro::Task<bool> reading = engine_.readDevices();
            co_await std::move(reading);
        }
        const QList<AudioDevice> devices =
            kind == AudioDeviceKind::Input ? engine_.inputDevices() : engine_.outputDevices();
        QStringList raw;
        for (const AudioDevice &device : devices) {
            raw << device.id + QLatin1Char(':') + device.label + QLatin1Char(':') + kindName(kind);
            options << AudioDeviceOption::fromDevice(device);
        }
        printLine(QStringLiteral("[AudioDeviceService] Raw %1 devices: [%2]")
                      .arg(kindName(kind), raw.join(QStringLiteral(", "))));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const CaughtError error = CaughtError::fromException(failure);
        printLine(QStringLiteral("[AudioDeviceService] Failed to enumerate %1 devices: %2\n%3")
                      .arg(kind == AudioDeviceKind::Input ? QStringLiteral("input") : QStringLiteral("output"),
                           error.text, error.stackTrace));
        options.clear();
    }
    co_return options;
}

QString AudioDeviceService::preferredOutputDeviceId() const { return storedId(preferredOutputKey); }
QString AudioDeviceService::preferredInputDeviceId() const { return storedId(preferredInputKey); }

QCoro::Task<void> AudioDeviceService::setPreferredOutputDevice(QString deviceId) {
    QCoro::Task<void> store = SharedPref::preferences().setString(QString::fromLatin1(preferredOutputKey), deviceId);
    co_await std::move(store);
    QCoro::Task<void> apply = applyOutputDevice(deviceId);
    co_await std::move(apply);
}

QCoro::Task<void> AudioDeviceService::setPreferredInputDevice(QString deviceId) {
    QCoro::Task<void> store = SharedPref::preferences().setString(QString::fromLatin1(preferredInputKey), deviceId);
    co_await std::move(store);
    QCoro::Task<void> apply = applyInputDevice(deviceId);
    co_await std::move(apply);
}

QCoro::Task<void> AudioDeviceService::applyOutputDevice(QString deviceId) {
    selectOnEngine(AudioDeviceKind::Output, deviceId, EngineSelection::Selected);
    QCoro::Task<void> system = applySystemDefault(deviceId, false);
    co_await std::move(system);
}

QCoro::Task<void> AudioDeviceService::applyInputDevice(QString deviceId) {
    // A choice, even of the same microphone again: one that did not start before is tried anew.
    engine_.forgetFailedInputs();
    selectOnEngine(AudioDeviceKind::Input, deviceId, EngineSelection::Selected);
    QCoro::Task<void> live = forceSwitchLiveInputTrack(deviceId);
    co_await std::move(live);
    QCoro::Task<void> system = applySystemDefault(deviceId, true);
    co_await std::move(system);
}

QCoro::Task<void> AudioDeviceService::applySystemDefault(QString deviceId, bool isCapture) {
    // "" is the system default: the system keeps whichever device it has chosen.
    if (deviceId.isEmpty())
        co_return;
    QCoro::Task<bool> setting =
        isCapture ? systemAudio_.setDefaultInputDevice(deviceId) : systemAudio_.setDefaultOutputDevice(deviceId);
    co_await std::move(setting);
}

QCoro::Task<void> AudioDeviceService::applyPreferredDevices() {
    const QString input = preferredInputDeviceId();
    const QString output = preferredOutputDeviceId();
    if (!input.isEmpty())
        selectOnEngine(AudioDeviceKind::Input, input, EngineSelection::PreApplied);
    if (!output.isEmpty())
        selectOnEngine(AudioDeviceKind::Output, output, EngineSelection::PreApplied);
    co_return;
}

void AudioDeviceService::forgetChoices() {
    engine_.forgetFailedInputs();
    selectOnEngine(AudioDeviceKind::Input, QString(), EngineSelection::Selected);
    selectOnEngine(AudioDeviceKind::Output, QString(), EngineSelection::Selected);
}

void AudioDeviceService::selectOnEngine(AudioDeviceKind kind, const QString &deviceId, EngineSelection selection) {
    const bool input = kind == AudioDeviceKind::Input;
    const bool selected = input ? engine_.setInputDevice(deviceId) : engine_.setOutputDevice(deviceId);
    const QString device = input ? QStringLiteral("audio input") : QStringLiteral("audio output");
    const bool preApplied = selection == EngineSelection::PreApplied;
    if (selected)
        printLine(QStringLiteral("[AudioDeviceService] %1 %2: %3")
                      .arg(preApplied ? QStringLiteral("Pre-applied") : QStringLiteral("Selected"), device, deviceId));
    else
        printLine(QStringLiteral("[AudioDeviceService] Failed to %1 %2: unknown device %3")
                      .arg(preApplied ? QStringLiteral("pre-apply") : QStringLiteral("select"), device, deviceId));
}

QList<QPointer<PeerConnection>> AudioDeviceService::legsToSwitch() const {
    QList<PeerConnection *> legs;
    if (liveLegs_)
        legs = liveLegs_();
    if (livePeerConnection_ && !legs.contains(livePeerConnection_.data()))
        legs << livePeerConnection_.data();
    QList<QPointer<PeerConnection>> open;
    for (PeerConnection *leg : legs) {
        // A finished call's connection is closed: there is nothing to switch there.
        if (leg && !leg->isClosed() && leg->senderTrack())
            open << QPointer<PeerConnection>(leg);
    }
    return open;
}

QCoro::Task<void> AudioDeviceService::forceSwitchLiveInputTrack(QString deviceId) {
    const QList<QPointer<PeerConnection>> legs = legsToSwitch();
    if (legs.isEmpty())
        co_return;
    // One new microphone per track sent now: legs that shared a track share the new one, and each
    // new track takes the mute (a disabled track) of the one it replaces.
    QList<kivora::media::MediaStreamTrackPtr> previousTracks;
    for (const QPointer<PeerConnection> &leg : legs) {
        if (!previousTracks.contains(leg->senderTrack()))
            previousTracks << leg->senderTrack();
    }
    std::exception_ptr failure;
    try {
        for (const kivora::media::MediaStreamTrackPtr &previous : previousTracks) {
            QCoro::Task<kivora::Result<MediaStreamPtr>> opening = engine_.getUserMedia();
            const kivora::Result<MediaStreamPtr> opened = co_await std::move(opening);
            if (!opened) {
                printLine(QStringLiteral("[AudioDeviceService] Failed to hot-swap live input track: ") +
                          opened.error());
                co_return;
            }
            const MediaStreamPtr stream = *opened;
            const auto tracks = stream->getAudioTracks();
            SwitchedStream entry{stream, {}};
            if (!tracks.isEmpty()) {
                tracks.constFirst()->setEnabled(previous->enabled());
                for (const QPointer<PeerConnection> &leg : legs) {
                    // The call may have ended while the microphone opened.
                    if (leg && !leg->isClosed() && leg->senderTrack() == previous) {
                        leg->replaceTrack(tracks.constFirst());
                        entry.legs << leg;
                    }
                }
            }
            if (entry.legs.isEmpty()) {
                stream->dispose();
                continue;
            }
            printLine(QStringLiteral("[AudioDeviceService] Live-replaced outgoing audio track with new mic (%1)")
                          .arg(deviceId));
            // The old track feeds no leg any more: its device is free.
            previous->stop();
            switched_ << entry;
        }
        if (liveLocalStream_ && std::none_of(switched_.cbegin(), switched_.cend(),
                                             [this](const SwitchedStream &s) { return s.stream == liveLocalStream_; }))
            liveLocalStream_->dispose(); // the SIP service's stream: it sees the tracks ended and opens anew next call
        releaseSwitchedStreams(false);
        if (!switched_.isEmpty())
            liveLocalStream_ = switched_.constLast().stream;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(QStringLiteral("[AudioDeviceService] Failed to hot-swap live input track: ") +
                  errorText(failure, nonStandardErrorText));
}

void AudioDeviceService::releaseSwitchedStreams(bool all) {
    QList<SwitchedStream> kept;
    for (SwitchedStream &entry : switched_) {
        const bool live =
            std::any_of(entry.legs.cbegin(), entry.legs.cend(), [&entry](const QPointer<PeerConnection> &leg) {
                return leg && !leg->isClosed() && entry.stream->getAudioTracks().contains(leg->senderTrack());
            });
        if (all || !live)
            entry.stream->dispose();
        else
            kept << entry;
    }
    switched_ = kept;
}

void AudioDeviceService::setLiveLocalStream(MediaStreamPtr stream) {
    if (stream == liveLocalStream_)
        return;
    // The SIP service released its stream (its call is over) or opened one for a new call: a stream
    // switched to earlier ends here unless a leg still sends it (a consultation, a held call).
    releaseSwitchedStreams(false);
    liveLocalStream_ = std::move(stream);
}

void AudioDeviceService::setLivePeerConnection(PeerConnection *connection) {
    livePeerConnection_ = connection;
    // A switched stream lives as long as a leg it was switched into.
    releaseSwitchedStreams(false);
}
