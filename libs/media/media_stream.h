#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstBuffer GstBuffer;

namespace kivora::media {

// Receives a track's audio (48 kHz mono S16LE) on a GStreamer streaming thread. Implementations
// must return quickly and must not call back into the track.
class AudioFrameSink {
public:
    virtual ~AudioFrameSink() = default;
    virtual void pushAudio(GstBuffer *buffer) = 0; // borrowed
};

// What produces a track's audio (a capture pipeline for a microphone); stopping it frees the device.
class AudioTrackSource {
public:
    virtual ~AudioTrackSource() = default;
};

// One audio track, local (from a microphone or a tone) or remote (decoded from a call). Its
// audio goes to any number of sinks; a disabled track sends silence, as a muted browser track does.
class MediaStreamTrack : public QObject {
    Q_OBJECT
public:
    enum class ReadyState { Live, Ended };

    explicit MediaStreamTrack(QString label, QObject *parent = nullptr);
    ~MediaStreamTrack() override;

    QString id() const { return id_; }
    QString kind() const { return QStringLiteral("audio"); }
    QString label() const { return label_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    ReadyState readyState() const { return readyState_; }
    // Latest RMS level from 0 (silence, or the track is disabled) to 1 (full scale), every 100 ms.
    double level() const { return level_; }
    // The sound-server name of the microphone the track captures from now; "" for a tone, or
    // silence after its microphone went away with none to take over.
    QString device() const { return device_; }

    // Ends the track for good and releases its device.
    void stop();

    // Thread-safe. After removeSink returns the sink is not called again.
    void addSink(AudioFrameSink *sink);
    void removeSink(AudioFrameSink *sink);

    // For the producer of the audio: called on its streaming thread.
    void deliver(GstBuffer *buffer);
    // Thread-safe: whether audio has come from the source, though its opening may not be reported yet.
    bool hasReceivedAudio() const { return firstAudioSeen_; }
    // For the producer: called on the main thread.
    void setSource(std::unique_ptr<AudioTrackSource> source);
    void setDevice(const QString &device);
    bool isOpenReported() const { return openReported_; }
    void publishLevel(double level);
    void reportOpened();
    void reportFailure(const QString &error);

Q_SIGNALS:
    void levelChanged(double level);
    void enabledChanged(bool enabled);
    void ended();
    // Once per track: the first audio arrived, or the source could not start.
    void openFinished(bool ok, const QString &error);
    // The track captures from another microphone, or from none.
    void deviceChanged(const QString &device);

private:
    QString id_;
    QString label_;
    QString device_;
    std::atomic<bool> enabled_{true};
    ReadyState readyState_ = ReadyState::Live;
    double level_ = 0.0;
    bool openReported_ = false;
    std::atomic<bool> firstAudioSeen_{false};
    std::unique_ptr<AudioTrackSource> source_;
    std::mutex sinksMutex_;
    std::vector<AudioFrameSink *> sinks_;
};

using MediaStreamTrackPtr = std::shared_ptr<MediaStreamTrack>;

// A set of tracks captured together; audio only in this engine.
class MediaStream {
public:
    explicit MediaStream(QList<MediaStreamTrackPtr> tracks);
    ~MediaStream();

    QString id() const { return id_; }
    QList<MediaStreamTrackPtr> getTracks() const { return tracks_; }
    QList<MediaStreamTrackPtr> getAudioTracks() const { return tracks_; }
    // Stops every track, releasing the devices; the stream is empty of live audio afterwards.
    void dispose();

private:
    QString id_;
    QList<MediaStreamTrackPtr> tracks_;
};

using MediaStreamPtr = std::shared_ptr<MediaStream>;

} // namespace kivora::media
