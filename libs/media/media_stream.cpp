/*
 * Carries audio from a track's producer to its sinks and groups tracks into streams. Buffers enter
 * through deliver() on a streaming thread and are pushed on, real or silenced, under the mutex
 * that addSink and removeSink also take. The first buffer queues reportOpened to the track's own
 * thread, and whichever of reportOpened and reportFailure runs first settles the one openFinished
 * signal.
 */
#include "libs/media/media_stream.h"

#include "libs/media/silent_buffer.h"

#include <gst/gst.h>

#include <QUuid>

#include <algorithm>
#include <cstring>

namespace kivora::media {

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace

MediaStreamTrack::MediaStreamTrack(QString label, QObject *parent)
    : QObject(parent), id_(newId()), label_(std::move(label)) {}

// The source must go first: members are destroyed in reverse order, so otherwise the sinks and
// their mutex would be gone while the source could still deliver.
MediaStreamTrack::~MediaStreamTrack() { source_.reset(); }

void MediaStreamTrack::setEnabled(bool enabled) {
    if (enabled_.exchange(enabled) == enabled)
        return;
    if (!enabled)
        publishLevel(0.0);
    Q_EMIT enabledChanged(enabled);
}

void MediaStreamTrack::stop() {
    if (readyState_ == ReadyState::Ended)
        return;
    source_.reset();
    readyState_ = ReadyState::Ended;
    {
        std::lock_guard lock(sinksMutex_);
        sinks_.clear();
    }
    publishLevel(0.0);
    // Reaches listeners only when the opening was not reported yet, so a caller waiting for it is
    // not left hanging.
    reportFailure(QStringLiteral("track stopped"));
    Q_EMIT ended();
}

void MediaStreamTrack::addSink(AudioFrameSink *sink) {
    std::lock_guard lock(sinksMutex_);
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void MediaStreamTrack::removeSink(AudioFrameSink *sink) {
    std::lock_guard lock(sinksMutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void MediaStreamTrack::deliver(GstBuffer *buffer) {
    if (!firstAudioSeen_.exchange(true))
        QMetaObject::invokeMethod(this, &MediaStreamTrack::reportOpened, Qt::QueuedConnection);
    std::lock_guard lock(sinksMutex_);
    if (sinks_.empty())
        return;
    // Both branches give a reference of our own, released once after the loop. The lock is held
    // while pushing, so removeSink waits for a push in progress, and a sink calling it from
    // pushAudio would block itself.
    GstBuffer *outgoing = enabled_ ? gst_buffer_ref(buffer) : silentBufferLike(buffer);
    for (AudioFrameSink *sink : sinks_)
        sink->pushAudio(outgoing);
    gst_buffer_unref(outgoing);
}

void MediaStreamTrack::setSource(std::unique_ptr<AudioTrackSource> source) { source_ = std::move(source); }

void MediaStreamTrack::setDevice(const QString &device) {
    if (device_ == device)
        return;
    device_ = device;
    Q_EMIT deviceChanged(device);
}

void MediaStreamTrack::publishLevel(double level) {
    const double shown = enabled_ ? level : 0.0;
    level_ = shown;
    Q_EMIT levelChanged(shown);
}

void MediaStreamTrack::reportOpened() {
    if (openReported_)
        return;
    openReported_ = true;
    Q_EMIT openFinished(true, QString());
}

void MediaStreamTrack::reportFailure(const QString &error) {
    if (openReported_)
        return;
    openReported_ = true;
    Q_EMIT openFinished(false, error);
}

MediaStream::MediaStream(QList<MediaStreamTrackPtr> tracks) : id_(newId()), tracks_(std::move(tracks)) {}

MediaStream::~MediaStream() = default;

void MediaStream::dispose() {
    for (const MediaStreamTrackPtr &track : tracks_)
        track->stop();
}

} // namespace kivora::media
