#pragma once

#include "core/utils/operation_chain.h"

#include "libs/media/media_stream.h"
#include "libs/media/peer_connection.h"
#include "libs/sip/ua/media_session.h"

#include <QPointer>

#include <memory>

// The media of one SIP call on a WebRTC peer connection. The SIP user agent may ask for the next
// SDP step before the previous one finished (a re-INVITE during set-up); a peer connection takes one
// step at a time, so the steps queue here.
class PeerConnectionMediaSession : public kivora::sip::MediaSession {
public:
    PeerConnectionMediaSession(std::unique_ptr<kivora::media::PeerConnection> connection,
                               kivora::media::MediaStreamPtr localStream);
    ~PeerConnectionMediaSession() override;

    QCoro::Task<kivora::Result<QString>> createOffer(kivora::sip::MediaDirection direction) override;
    QCoro::Task<kivora::Result<QString>> createAnswer(QString remoteOffer,
                                                      kivora::sip::MediaDirection direction) override;
    QCoro::Task<kivora::Result<>> applyAnswer(QString remoteAnswer) override;
    QCoro::Task<kivora::Result<>> replaceAnswer(QString remoteAnswer) override;
    QCoro::Task<kivora::Result<>> rollbackLocalOffer() override;
    // Disables the sent track, as a muted browser track: the far end hears silence.
    void setMicrophoneMuted(bool muted) override;
    void setHeld(bool held) override;
    void close() override;

    kivora::media::PeerConnection *peerConnection() const { return connection_.get(); }

private:
    QCoro::Task<kivora::Result<QString>> offerStep(kivora::media::MediaDirection direction);
    QCoro::Task<kivora::Result<QString>> answerStep(QString remoteOffer, kivora::media::MediaDirection direction);
    QCoro::Task<kivora::Result<>> applyAnswerStep(QString remoteAnswer);
    QCoro::Task<kivora::Result<>> replaceAnswerStep(QString remoteAnswer);
    QCoro::Task<kivora::Result<>> rollbackStep();

    std::unique_ptr<kivora::media::PeerConnection> connection_;
    OperationChain steps_;
    kivora::media::MediaDirection lastOfferDirection_ = kivora::media::MediaDirection::SendRecv;
};

kivora::media::MediaDirection toMediaDirection(kivora::sip::MediaDirection direction);
