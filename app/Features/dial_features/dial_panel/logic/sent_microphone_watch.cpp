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
    setMicrophone(CallAudio::Microphone::chosen);
}

void SentMicrophoneWatch::setMicrophone(CallAudio::Microphone microphone, const QString &standInLabel) {
    if (microphone_ == microphone && standInLabel_ == standInLabel)
        return;
    microphone_ = microphone;
    standInLabel_ = standInLabel;
    Q_EMIT microphoneChanged();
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
        if (!moved || !before || before->isEmpty())
            return;
        microphone_ = CallAudio::Microphone::none;
        standInLabel_.clear();
        Q_EMIT lost();
        Q_EMIT microphoneChanged();
        return;
    }
    const QString chosen = devices_.chosen ? devices_.chosen() : QString();
    if (chosen.isEmpty() || device == chosen) {
        // The chosen one (or the default, which any listed microphone may be) is back, or was found.
        setMicrophone(CallAudio::Microphone::chosen);
        return;
    }
    const QString label = devices_.label ? devices_.label(device) : device;
    const bool changed = microphone_ != CallAudio::Microphone::standIn || standInLabel_ != label;
    microphone_ = CallAudio::Microphone::standIn;
    standInLabel_ = label;
    if (!moved || before != device)
        Q_EMIT standIn(label);
    if (changed)
        Q_EMIT microphoneChanged();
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
