#pragma once

#include "libs/base/result.h"
#include "libs/media/audio_codec.h"
#include "libs/media/audio_device.h"
#include "libs/media/ice_server.h"
#include "libs/media/media_stream.h"
#include "libs/media/peer_connection.h"
#include "libs/media/pipeline_strand.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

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
    // How long a microphone that did not start is passed over before it is tried again.
    std::chrono::milliseconds failedInputRetryAfter{std::chrono::minutes(3)};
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

    // Devices (empty without system audio), as the sound server last told them. The lists follow
    // hot-plug.
    QList<AudioDevice> inputDevices() const;
    QList<AudioDevice> outputDevices() const;
    // Asks the sound server for its devices now; the lists change when it answers.
    void refreshDevices();
    // The same, resolving once its answer is in the lists: false when the server is not there or did
    // not answer in time (the lists then stay as last told).
    QCoro::Task<bool> readDevices();
    // Chooses the microphone for new streams; "" is the system default. False when the id is not listed.
    bool setInputDevice(const QString &id);
    // Chooses the speaker for call audio, moving the audio of running calls at once.
    bool setOutputDevice(const QString &id);
    QString inputDeviceId() const { return inputDeviceId_; }
    QString outputDeviceId() const { return outputDeviceId_; }
    // Microphones that did not start are tried again from now on (another choice, another agent).
    void forgetFailedInputs();

    // The listed device that is the sound server's default now; "" when none is listed as such.
    QString defaultDevice(AudioDeviceKind kind) const;
    // Absent without system audio.
    SoundServerState soundServerState() const;

    // Opens the chosen microphone; resolves once audio flows, or fails when it cannot (none
    // there, blocked, silent past the open timeout, or the sound server is not there or does not
    // answer). Devices are opened by their names, as the server lists them when the stream opens: the
    // system default is the server's default input then, never whatever the server would pick, which
    // can be a speaker's monitor. A chosen microphone that is gone or does not start gives way to a
    // stand-in: the default, else the first other listed one. A microphone that did not start is
    // passed over until it is plugged in anew, the server says it resumed, another choice is made, the
    // server restarts, or failedInputRetryAfter has passed, so one broken microphone costs one wait.
    //
    // A stream opened on a chosen device stays on it: when the desktop's default moves away the
    // server does not move it (PipeWire) or it is moved back at once (PulseAudio). When the microphone
    // goes away a stand-in takes over, or silence when there is none, never a monitor; when it comes
    // back, and when the sound server comes back after it was gone, the track opens it again. The
    // track's device() tells where it captures from.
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

    // A playback on the chosen output that follows output changes, keeps to a chosen output as a
    // microphone track does, and opens again when its output or the sound server comes back; for peer
    // connections. While no output is listed it is not heard.
    std::unique_ptr<AudioPlayback> createPlayback();

Q_SIGNALS:
    void deviceAdded(const kivora::media::AudioDevice &device);
    void deviceRemoved(const kivora::media::AudioDevice &device);
    void devicesChanged();
    void soundServerStateChanged(kivora::media::SoundServerState state);

private:
    // A microphone track the engine keeps on its device, the id chosen when it opened ("" the
    // default), and the strand its captures start and stop on, one after the other.
    struct LiveInput {
        std::weak_ptr<MediaStreamTrack> track;
        QString chosen;
        PipelineStrand strand;
    };
    struct LiveTrack {
        MediaStreamTrackPtr track;
        LiveInput input;
    };

    // device and chosen: the microphone opened and the one asked for; empty for a tone.
    QCoro::Task<Result<MediaStreamPtr>> openStream(GstElement *source, QString label, QString device = {},
                                                   QString chosen = {}, PipelineStrand strand = {});
    // "" (the system default) or a device in the list; a miss asks the server again for next time.
    bool isListed(const QString &id, AudioDeviceKind kind);
    // Opens the listed input of that name for a track chosen as chosen.
    QCoro::Task<Result<MediaStreamPtr>> openInput(QString name, QString chosen);
    // Why nothing could be opened, when the sound server is the reason.
    QString serverUnavailable() const;
    // The capture behind a microphone track: its failures after opening are the engine's to mend.
    std::unique_ptr<AudioCapture> makeCapture(GstElement *source, const MediaStreamTrackPtr &track,
                                              const PipelineStrand &strand);
    // Rebuilds a live track's capture on that microphone, or on silence for "".
    void moveInput(const LiveTrack &live, const QString &device);
    // The live microphone tracks, with those that ended dropped.
    std::vector<LiveTrack> liveInputs();
    void onDeviceAdded(const AudioDevice &device);
    void onDeviceRemoved(const AudioDevice &device);
    void onLiveInputFailed(const MediaStreamTrackPtr &track, const QString &error);
    void onServerReturned();
    // Once the lists have settled: tracks and playbacks take back a chosen device that is back, and
    // those left without any take one.
    void scheduleReview();
    void review();
    // Where a live track chosen as chosen goes when its microphone is gone or failed: "" for silence.
    QString standInFor(const QString &chosen) const;
    // The PulseAudio source of that name, kept on it when it is the chosen one; silence without system
    // audio.
    GstElement *createSourceElement(const QString &deviceName, bool keep = false) const;
    // A sink on the chosen output, or on the fallback when that is gone; none when no output is
    // listed. failedOutputs: sound-server names of outputs that failed the playback, not taken again.
    GstElement *createSinkElement(const QStringList &failedOutputs) const;
    // The sound-server name of the listed device to open for the id ("" the system default): that
    // device, or when it is not listed (or has failed) the server's default, else the first listed
    // one that has not failed. Empty when there is none to take.
    QString deviceToOpen(const QString &id, AudioDeviceKind kind, const QStringList &failed = {}) const;
    // The input's label for its stream.
    QString inputLabel(const QString &id) const;
    // Microphones that did not start and are still passed over.
    QStringList failedInputs() const;
    void forgetFailedInput(const QString &id);
    void rememberFailedInput(const QString &id, quint64 forgettingsAtOpen);
    bool hasLiveStreams();

    MediaEngineOptions options_;
    QFuture<void> certificate_;
    AudioDeviceMonitor *monitor_ = nullptr;
    QString inputDeviceId_;
    QString outputDeviceId_;
    QList<QPointer<AudioPlayback>> playbacks_;
    std::vector<LiveInput> liveInputs_;
    // Microphones that did not start, and when.
    QHash<QString, std::chrono::steady_clock::time_point> failedInputs_;
    // How often the memory was cleared: an open begun before a clearing does not fill it again.
    quint64 forgettings_ = 0;
    bool reviewScheduled_ = false;
    // While streams live, the server is asked now and then, so that one that stops answering is told.
    QTimer watch_;
};

} // namespace kivora::media
