#include "Features/dial_features/dial_panel/logic/sent_microphone_watch.h"

#include "core/platform/media_engine_provider.h"

namespace media = kivora::media;

SentMicrophoneWatch::SentMicrophoneWatch(QObject *parent) : QObject(parent) {
    // Asked only about a track that captures from a device, which that engine opened.
    devices_.chosen = [] { return MediaEngineProvider::engine().inputDeviceId(); };
    devices_.label = [](const QString &id) {
        for (const media::AudioDevice &device : MediaEngineProvider::engine().inputDevices()) {
            if (device.id == id && !device.label.isEmpty())
                return device.label;
        }
        return id;
    };
}

SentMicrophoneWatch::~SentMicrophoneWatch() { disconnectTrack(); }

void SentMicrophoneWatch::follow(const media::MediaStreamTrackPtr &opened, SentTrack sent) {
    stop();
    sent_ = std::move(sent);
    if (!opened)
        return;
    watch(opened);
    judge(opened->device(), false);
}

void SentMicrophoneWatch::stop() {
    disconnectTrack();
    track_.reset();
    sent_ = nullptr;
    device_.reset();
}

void SentMicrophoneWatch::disconnectTrack() {
    QObject::disconnect(moved_);
    QObject::disconnect(ended_);
}

void SentMicrophoneWatch::watch(const media::MediaStreamTrackPtr &track) {
    disconnectTrack();
    track_ = track;
    moved_ = connect(track.get(), &media::MediaStreamTrack::deviceChanged, this,
                     [this](const QString &device) { judge(device, true); });
    ended_ = connect(track.get(), &media::MediaStreamTrack::ended, this, &SentMicrophoneWatch::onEnded);
}

void SentMicrophoneWatch::judge(const QString &device, bool moved) {
    const std::optional<QString> before = std::exchange(device_, device);
    if (device.isEmpty()) {
        // A track that never had a device is a tone, not a microphone that went away.
        if (moved && before && !before->isEmpty())
            Q_EMIT lost();
        return;
    }
    if (moved && before == device)
        return;
    const QString chosen = devices_.chosen ? devices_.chosen() : QString();
    if (!chosen.isEmpty() && device != chosen)
        Q_EMIT standIn(devices_.label ? devices_.label(device) : device);
}

void SentMicrophoneWatch::onEnded() {
    // The call's track was replaced (another microphone chosen during the call) or the call is over:
    // the call's leg tells which, as it sends the new track already.
    const media::MediaStreamTrackPtr ended = track_.lock();
    media::MediaStreamTrackPtr next = sent_ ? sent_() : nullptr;
    if (!next || next == ended || next->readyState() != media::MediaStreamTrack::ReadyState::Live) {
        disconnectTrack();
        return;
    }
    watch(next);
    device_.reset();
    judge(next->device(), false);
}
