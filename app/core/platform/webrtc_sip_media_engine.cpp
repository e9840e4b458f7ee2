#include "core/platform/webrtc_sip_media_engine.h"

#include "core/platform/peer_connection_media_session.h"
#include "core/platform/webrtc_local_stream.h"

#include "libs/media/audio_playback.h"

namespace media = kivora::media;

WebRtcSipMediaEngine::WebRtcSipMediaEngine(media::MediaEngine &engine, QObject *parent)
    : QObject(parent), engine_(engine) {}

std::unique_ptr<kivora::sip::MediaSession>
WebRtcSipMediaEngine::createSession(std::shared_ptr<kivora::sip::LocalMediaStream> localStream,
                                    const QList<kivora::sip::IceServer> &iceServers) {
    // Opus first for WebRTC peers, PCMU as well so that a PCMU-only phone behind a media relay
    // needs no transcoding; the transport policy applies to these calls as to any.
    media::PeerConnectionConfig config = engine_.peerConnectionConfig();
    // Servers named in the account's settings replace the engine's own.
    if (!iceServers.isEmpty()) {
        config.iceServers.clear();
        for (const kivora::sip::IceServer &server : iceServers)
            config.iceServers << media::IceServer{server.url, server.username, server.credential};
    }
    auto connection = std::make_unique<media::PeerConnection>(std::move(config), engine_.createPlayback());
    media::PeerConnection *created = connection.get();
    legs_.removeIf([](const Leg &leg) { return leg.connection.isNull(); });
    // A stream handed on to a call that takes another's place (Replaces, a REFER) sends what that
    // call's leg sends now: after a microphone switch that is no longer the stream's own track.
    media::MediaStreamTrackPtr sending;
    if (media::PeerConnection *earlier = peerConnectionFor(localStream))
        sending = earlier->senderTrack();
    legs_ << Leg{localStream, created};
    auto session =
        std::make_unique<PeerConnectionMediaSession>(std::move(connection), WebRtcLocalStream::unwrap(localStream));
    if (sending && sending->readyState() == media::MediaStreamTrack::ReadyState::Live &&
        sending != created->senderTrack())
        created->replaceTrack(sending);
    Q_EMIT peerConnectionCreated(created);
    return session;
}

media::PeerConnection *WebRtcSipMediaEngine::newestOpenPeerConnection() const {
    for (auto it = legs_.crbegin(); it != legs_.crend(); ++it) {
        if (it->connection && !it->connection->isClosed())
            return it->connection.data();
    }
    return nullptr;
}

QList<media::PeerConnection *> WebRtcSipMediaEngine::openPeerConnections() const {
    QList<media::PeerConnection *> open;
    for (const Leg &leg : legs_) {
        if (leg.connection && !leg.connection->isClosed())
            open << leg.connection.data();
    }
    return open;
}

media::PeerConnection *
WebRtcSipMediaEngine::peerConnectionFor(const std::shared_ptr<kivora::sip::LocalMediaStream> &stream) const {
    if (!stream)
        return nullptr;
    for (auto it = legs_.crbegin(); it != legs_.crend(); ++it) {
        if (it->connection && it->stream.lock() == stream)
            return it->connection.data();
    }
    return nullptr;
}
