#pragma once

#include "libs/media/media_engine.h"
#include "libs/media/peer_connection.h"
#include "libs/sip/ua/media_session.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Gives every SIP call a WebRTC peer connection of the process's media engine, sending the first
// audio track of the stream the call was started or answered with.
class WebRtcSipMediaEngine : public QObject, public kivora::sip::MediaEngine {
    Q_OBJECT
public:
    explicit WebRtcSipMediaEngine(kivora::media::MediaEngine &engine, QObject *parent = nullptr);

    std::unique_ptr<kivora::sip::MediaSession> createSession(std::shared_ptr<kivora::sip::LocalMediaStream> localStream,
                                                             const QList<kivora::sip::IceServer> &iceServers) override;

    kivora::media::MediaEngine &mediaEngine() const { return engine_; }
    // The peer connection of the newest call whose media is still open; null when none is.
    kivora::media::PeerConnection *newestOpenPeerConnection() const;
    // Every call leg whose media is still open, oldest first: the agent's microphone feeds them all.
    QList<kivora::media::PeerConnection *> openPeerConnections() const;
    // The peer connection made for the call that was started or answered with `stream`.
    kivora::media::PeerConnection *
    peerConnectionFor(const std::shared_ptr<kivora::sip::LocalMediaStream> &stream) const;

Q_SIGNALS:
    void peerConnectionCreated(kivora::media::PeerConnection *connection);

private:
    kivora::media::MediaEngine &engine_;
    struct Leg {
        std::weak_ptr<kivora::sip::LocalMediaStream> stream;
        QPointer<kivora::media::PeerConnection> connection;
    };
    QList<Leg> legs_; // oldest first
};
