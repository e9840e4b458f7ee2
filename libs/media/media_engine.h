#pragma once

#include "libs/base/result.h"
#include "libs/media/audio_codec.h"
#include "libs/media/audio_device.h"
#include "libs/media/ice_server.h"
#include "libs/media/media_stream.h"
#include "libs/media/peer_connection.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;

namespace kivora::media {

class AudioCapture;
class AudioDeviceMonitor;
class AudioPlayback;

struct MediaEngineOptions {
    QList<IceServer> iceServers;
    IceTransportPolicy iceTransportPolicy = IceTransportPolicy::All;
    // Jitter-buffer depth of received audio; webrtcbin's 200 ms default is far too much for a call.
    int jitterBufferMs = 40;
    // How long an offer or answer waits for ICE gathering before it is handed over as it is.
    std::chrono::milliseconds iceGatheringTimeout{3000};
    // How long opening a microphone may take before it counts as failed.
    std::chrono::milliseconds captureOpenTimeout{3000};
    // Tests on an isolated network: offer 127.0.0.1, which libnice leaves out by default.
    bool loopbackCandidatesOnly = false;
    // False on machines without a sound server: no device list, silence for capture and
    // discarded playback. Tone streams still work.
    bool systemAudio = true;
};

// The process's WebRTC audio engine: GStreamer, the DTLS certificate, the ICE servers, the
// device lists and the chosen input and output. Lives on the main thread; everything it hands
// out reports back there.
class MediaEngine : public QObject {
    Q_OBJECT
public:
    explicit MediaEngine(MediaEngineOptions options = {}, QObject *parent = nullptr);
    ~MediaEngine() override;

    const MediaEngineOptions &options() const { return options_; }
    void setIceServers(QList<IceServer> servers) { options_.iceServers = std::move(servers); }
    // For connections created from now on.
    void setIceTransportPolicy(IceTransportPolicy policy) { options_.iceTransportPolicy = policy; }

    // Resolves when the DTLS certificate, made on a worker thread at start-up, is ready.
    QFuture<void> certificateReady() const { return certificate_; }

    // Devices (empty without system audio). The list follows hot-plug.
    QList<AudioDevice> inputDevices() const;
    QList<AudioDevice> outputDevices() const;
    // Reads the lists anew from the sound server's device provider instead of waiting for its messages.
    void refreshDevices();
    // Chooses the microphone for new streams; "" is the system default. False when the id is unknown.
    bool setInputDevice(const QString &id);
    // Chooses the speaker for call audio, moving the audio of running calls at once.
    bool setOutputDevice(const QString &id);
    QString inputDeviceId() const { return inputDeviceId_; }
    QString outputDeviceId() const { return outputDeviceId_; }

    // The listed device that is the sound server's default now; "" when none is listed as such.
    QString defaultDevice(AudioDeviceKind kind) const;
    // Absent without system audio.
    SoundServerState soundServerState() const;

    // Opens the chosen microphone; resolves once audio flows, or fails when it cannot (none
    // there, blocked, or silent past the open timeout). Devices are opened by their names: the
    // system default is the server's default input as listed now, never whatever the server would
    // pick, which can be a speaker's monitor. A chosen microphone that is gone or does not start
    // gives way to a stand-in: the default, else the first other listed one. A microphone that did
    // not start is not tried again until it is plugged in anew or another one is chosen, so one
    // broken microphone costs one wait. No listed input fails.
    //
    // The track then stays on its microphone: when the desktop's default moves away from a chosen
    // one, when the microphone goes away (a stand-in takes over, or silence when there is none, never
    // a monitor) and when it comes back. The track's device() tells where it captures from.
    QCoro::Task<Result<MediaStreamPtr>> getUserMedia();
    // A stream carrying a sine tone instead of a microphone (diagnostics and tests).
    QCoro::Task<Result<MediaStreamPtr>> createToneStream(double frequencyHz, double volume = 0.5);

    // Plays a tone on the chosen output for duration; fails when the output cannot open.
    QCoro::Task<Result<>> playTestTone(std::chrono::milliseconds duration, double frequencyHz = 440.0);

    // The engine's ICE servers, transport policy and tuning for a call leg offering codecs in that order.
    PeerConnectionConfig peerConnectionConfig(QList<AudioCodec> codecs = {AudioCodec::Opus, AudioCodec::Pcmu}) const;
    // A new call leg with that configuration.
    std::unique_ptr<PeerConnection> createPeerConnection(QList<AudioCodec> codecs = {AudioCodec::Opus,
                                                                                     AudioCodec::Pcmu});

    // A playback on the chosen output that follows output changes; for peer connections.
    std::unique_ptr<AudioPlayback> createPlayback();

Q_SIGNALS:
    void deviceAdded(const kivora::media::AudioDevice &device);
    void deviceRemoved(const kivora::media::AudioDevice &device);
    void devicesChanged();
    void soundServerStateChanged(kivora::media::SoundServerState state);

private:
    // A microphone track the engine keeps on its device, and the id chosen when it opened ("" the default).
    struct LiveInput {
        std::weak_ptr<MediaStreamTrack> track;
        QString chosen;
    };

    // device and chosen: the microphone opened and the one asked for; empty for a tone.
    QCoro::Task<Result<MediaStreamPtr>> openStream(GstElement *source, QString label, QString device = {},
                                                   QString chosen = {});
    // "" (the system default) or a device in the list, read anew when the id is not in it.
    bool isListed(const QString &id, AudioDeviceKind kind);
    // Opens the listed input of that name for a track chosen as chosen.
    QCoro::Task<Result<MediaStreamPtr>> openInput(QString name, QString chosen);
    // The capture behind a microphone track: its failures after opening are the engine's to mend.
    std::unique_ptr<AudioCapture> makeCapture(GstElement *source, const MediaStreamTrackPtr &track);
    // Rebuilds a live track's capture on that microphone, or on silence for "".
    void moveInput(const MediaStreamTrackPtr &track, const QString &device);
    // The live microphone tracks, with those that ended dropped.
    std::vector<std::pair<MediaStreamTrackPtr, QString>> liveInputs();
    void onDefaultChanged(AudioDeviceKind kind);
    void onDeviceAdded(const AudioDevice &device);
    void onDeviceRemoved(const AudioDevice &device);
    void onLiveInputFailed(const MediaStreamTrackPtr &track, const QString &error);
    // Where a live track chosen as chosen goes when its microphone is gone or failed: "" for silence.
    QString standInFor(const QString &chosen) const;
    // The PulseAudio source of that name; silence without system audio.
    GstElement *createSourceElement(const QString &deviceName) const;
    // A sink on the chosen output, or on the fallback when that is gone; none when no output is
    // listed. failedOutputs: sound-server names of outputs that failed the playback, not taken again.
    GstElement *createSinkElement(const QStringList &failedOutputs) const;
    // The sound-server name of the listed device to open for the id ("" the system default): that
    // device, or when it is not listed (or has failed) the server's default, else the first listed
    // one that has not failed. Empty when there is none to take.
    QString deviceToOpen(const QString &id, AudioDeviceKind kind, const QStringList &failed = {}) const;
    // The input's label for its stream.
    QString inputLabel(const QString &id) const;

    MediaEngineOptions options_;
    QFuture<void> certificate_;
    AudioDeviceMonitor *monitor_ = nullptr;
    QString inputDeviceId_;
    QString outputDeviceId_;
    QList<QPointer<AudioPlayback>> playbacks_;
    std::vector<LiveInput> liveInputs_;
    // Microphones that did not start, skipped until they are plugged in anew or another is chosen.
    QStringList failedInputs_;
};

} // namespace kivora::media
