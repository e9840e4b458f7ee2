#pragma once

#include "libs/media/audio_device.h"
#include "libs/media/media_stream.h"
#include "libs/media/peer_connection.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <QPointer>
#include <QString>
#include <functional>

class DesktopPermissionService;
class SystemAudioService;

namespace kivora::media {
class MediaEngine;
} // namespace kivora::media

// One microphone or speaker as the settings list it. Equal when the ids are.
struct AudioDeviceOption {
    QString deviceId;
    QString label; // "Unknown device" when the engine has none

    static AudioDeviceOption fromDevice(const kivora::media::AudioDevice &device);
    friend bool operator==(const AudioDeviceOption &a, const AudioDeviceOption &b) { return a.deviceId == b.deviceId; }
};
size_t qHash(const AudioDeviceOption &option, size_t seed = 0);

// The agent's microphone and speaker: the media engine's lists, the preferred ids in the preference
// store, applying them to the media engine, to the running call (the outgoing track is swapped
// without a new offer) and to the system's default devices. Failures are printed, never thrown;
// a failure at one level does not stop the next.
//
// The SIP service reports the call's microphone stream and peer connection through
// setLiveLocalStream and setLivePeerConnection (null when it releases them); a source of every
// live leg (setLiveLegsSource) lets a switch reach them all, a held call beside its consultation
// too.
class AudioDeviceService : public QObject {
    Q_OBJECT
public:
    static constexpr char preferredInputKey[] = "audio_preferred_input_device";
    static constexpr char preferredOutputKey[] = "audio_preferred_output_device";

    AudioDeviceService(kivora::media::MediaEngine &engine, DesktopPermissionService &permission,
                       SystemAudioService &systemAudio, QObject *parent = nullptr);
    ~AudioDeviceService() override;

    // The process's service, over the process's media engine.
    static AudioDeviceService &instance();

    void startMonitoringDeviceChanges();
    bool isMonitoring() const { return monitoring_; }

    // Whether the sound server, on which every device depends, can be used now; the lists are the last
    // known ones while it cannot.
    kivora::media::SoundServerState soundServerState() const;
    // The microphones the engine last saw, by id: no reading of the server.
    QStringList microphoneIds() const;
    // Answering or still connecting: a microphone can be asked for.
    static bool soundServerUsable(kivora::media::SoundServerState state);

    QCoro::Task<QList<AudioDeviceOption>> getOutputDevices();
    QCoro::Task<QList<AudioDeviceOption>> getInputDevices();

    QString preferredOutputDeviceId() const;
    QString preferredInputDeviceId() const;
    // Store, then apply. "" is the system default.
    QCoro::Task<void> setPreferredOutputDevice(QString deviceId);
    QCoro::Task<void> setPreferredInputDevice(QString deviceId);
    // Apply without storing.
    QCoro::Task<void> applyOutputDevice(QString deviceId);
    QCoro::Task<void> applyInputDevice(QString deviceId);
    // The stored choices, to the media engine only; before the SIP service opens a microphone.
    QCoro::Task<void> applyPreferredDevices();
    // The agent who chose is signed out: the engine goes back to the system's defaults, as the
    // emptied store reads, so the next agent does not get the last one's headset unseen.
    void forgetChoices();

    using LiveLegsSource = std::function<QList<kivora::media::PeerConnection *>()>;
    void setLiveLegsSource(LiveLegsSource source) { liveLegs_ = std::move(source); }
    void setLiveLocalStream(kivora::media::MediaStreamPtr stream);
    void setLivePeerConnection(kivora::media::PeerConnection *connection);
    kivora::media::MediaStreamPtr liveLocalStream() const { return liveLocalStream_; }
    kivora::media::PeerConnection *livePeerConnection() const { return livePeerConnection_; }

Q_SIGNALS:
    // One per device change the media engine reports.
    void devicesChanged();
    // The media engine's, relayed from the start.
    void soundServerStateChanged(kivora::media::SoundServerState state);

private:
    // Which step chose the device, for the console line: a choice being applied, or the stored one
    // handed to the engine before a microphone opens.
    enum class EngineSelection { Selected, PreApplied };

    // Selects the device on the media engine and prints whether the engine knew it.
    void selectOnEngine(kivora::media::AudioDeviceKind kind, const QString &deviceId, EngineSelection selection);
    QCoro::Task<QList<AudioDeviceOption>> listDevices(kivora::media::AudioDeviceKind kind);
    QCoro::Task<void> ensureMicrophonePermission();
    QCoro::Task<void> forceSwitchLiveInputTrack(QString deviceId);
    QCoro::Task<void> applySystemDefault(QString deviceId, bool isCapture);
    // Every switched-to stream, or only those whose legs have all closed.
    void releaseSwitchedStreams(bool all);
    QList<QPointer<kivora::media::PeerConnection>> legsToSwitch() const;

    kivora::media::MediaEngine &engine_;
    DesktopPermissionService &permission_;
    SystemAudioService &systemAudio_;
    bool monitoring_ = false;
    bool permissionGranted_ = false;
    kivora::media::MediaStreamPtr liveLocalStream_;
    QPointer<kivora::media::PeerConnection> livePeerConnection_;
    LiveLegsSource liveLegs_;
    // The streams live switches opened, each with the legs it feeds; this service releases them,
    // the SIP service does not know them.
    struct SwitchedStream {
        kivora::media::MediaStreamPtr stream;
        QList<QPointer<kivora::media::PeerConnection>> legs;
    };
    QList<SwitchedStream> switched_;
};
