/*
 * Tells through unheardChanged whether the far end's audio has started but plays on no output. The
 * stream is held weakly; attach looks up its current leg and links that leg's signals to judge,
 * which works out the answer afresh and emits only when it differs from the last one.
 */
#include "Features/dial_features/dial_panel/logic/far_end_playback_watch.h"

#include "core/platform/webrtc_sip_media_engine.h"

#include "libs/media/audio_playback.h"
#include "libs/media/peer_connection.h"

namespace media = kivora::media;

FarEndPlaybackWatch::FarEndPlaybackWatch(QObject *parent) : QObject(parent) {}

FarEndPlaybackWatch::~FarEndPlaybackWatch() {
    // Unlike stop, this does not judge, so no unheardChanged goes out during destruction.
    QObject::disconnect(made_);
    detachLeg();
}

void FarEndPlaybackWatch::follow(WebRtcSipMediaEngine &legs,
                                 const std::shared_ptr<kivora::sip::LocalMediaStream> &stream) {
    stop();
    legs_ = &legs;
    stream_ = stream;
    made_ = connect(&legs, &WebRtcSipMediaEngine::peerConnectionCreated, this, &FarEndPlaybackWatch::attach);
    // A leg made before the connection above announces itself no more, so it is looked up at once.
    attach();
}

void FarEndPlaybackWatch::stop() {
    QObject::disconnect(made_);
    detachLeg();
    legs_ = nullptr;
    stream_.reset();
    // With no leg the answer is "heard", so a listener that was told of unheard audio now learns
    // that it ended.
    judge();
}

void FarEndPlaybackWatch::detachLeg() {
    for (const QMetaObject::Connection &link : std::as_const(legLinks_))
        QObject::disconnect(link);
    legLinks_.clear();
    leg_ = nullptr;
}

void FarEndPlaybackWatch::attach() {
    const std::shared_ptr<kivora::sip::LocalMediaStream> stream = stream_.lock();
    media::PeerConnection *leg = legs_ && stream ? legs_->peerConnectionFor(stream) : nullptr;
    // The signal may come for another call's leg; the followed leg then keeps its links and gets
    // no second set.
    if (leg != leg_) {
        detachLeg();
        leg_ = leg;
        if (leg) {
            legLinks_ << connect(leg, &media::PeerConnection::remoteAudioStarted, this, &FarEndPlaybackWatch::judge);
            legLinks_ << connect(leg, &media::PeerConnection::connectionStateChanged, this,
                                 &FarEndPlaybackWatch::judge);
            if (media::AudioPlayback *playback = leg->playback())
                legLinks_ << connect(playback, &media::AudioPlayback::heardChanged, this, &FarEndPlaybackWatch::judge);
        }
    }
    judge();
}

void FarEndPlaybackWatch::judge() {
    // Before the far end's first audio nothing is played yet, and a closed leg plays nothing on purpose.
    const media::AudioPlayback *playback = leg_ ? leg_->playback() : nullptr;
    const bool unheard = playback && !leg_->isClosed() && leg_->remoteTrack()->isOpenReported() && !playback->isHeard();
    if (unheard == unheard_)
        return;
    unheard_ = unheard;
    Q_EMIT unheardChanged(unheard);
}
