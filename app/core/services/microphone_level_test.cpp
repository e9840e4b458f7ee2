/*
 * Polls a held stream on a timer and hands each reading to a callback. start takes over the
 * stream, tick turns the first audio track's RMS into a meter value, and stop disposes the stream.
 */
#include "core/services/microphone_level_test.h"

#include "core/utils/clock.h"

#include <algorithm>
#include <cmath>

MicrophoneLevelTest::MicrophoneLevelTest(QObject *parent) : QObject(parent) {}

MicrophoneLevelTest::~MicrophoneLevelTest() { stop(); }

double MicrophoneLevelTest::meterLevel(double rms) {
    // The negated test also catches NaN, so log10 gets a positive number.
    if (!(rms > 0.0))
        return 0.0;
    constexpr double floorDb = -60.0;
    const double db = 20.0 * std::log10(rms);
    // An RMS of 0.1 is -20 dB, and (-20 + 60) / 60 gives about 0.67.
    return std::clamp((db - floorDb) / -floorDb, 0.0, 1.0);
}

void MicrophoneLevelTest::start(kivora::media::MediaStreamPtr stream, LevelCallback onLevel) {
    stop();
    stream_ = std::move(stream);
    onLevel_ = std::move(onLevel);
    timer_ = timers::periodic(this, interval, [this] { tick(); });
}

void MicrophoneLevelTest::tick() {
    if (!stream_) {
        if (timer_)
            timer_->stop();
        return;
    }
    const auto tracks = stream_->getAudioTracks();
    const bool live = !tracks.isEmpty() && tracks.constFirst()->enabled() &&
                      tracks.constFirst()->readyState() == kivora::media::MediaStreamTrack::ReadyState::Live;
    // A missing, disabled or ended track still reports 0, so the meter drops instead of holding
    // its last value.
    const double level = live ? meterLevel(tracks.constFirst()->level()) : 0.0;
    if (onLevel_)
        onLevel_(level);
}

void MicrophoneLevelTest::stop() {
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_.clear();
    }
    onLevel_ = nullptr;
    // The member is emptied before the dispose, so a repeated stop finds nothing left to release.
    if (const kivora::media::MediaStreamPtr stream = std::exchange(stream_, nullptr))
        stream->dispose();
}
