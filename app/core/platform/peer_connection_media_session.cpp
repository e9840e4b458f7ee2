#include "core/platform/peer_connection_media_session.h"

#include "core/utils/error_text.h"

#include "libs/media/media_error.h"

using kivora::sip::SdpResult;
namespace media = kivora::media;

media::MediaDirection toMediaDirection(kivora::sip::MediaDirection direction) {
    switch (direction) {
    case kivora::sip::MediaDirection::SendRecv:
        return media::MediaDirection::SendRecv;
    case kivora::sip::MediaDirection::SendOnly:
        return media::MediaDirection::SendOnly;
    case kivora::sip::MediaDirection::RecvOnly:
        return media::MediaDirection::RecvOnly;
    case kivora::sip::MediaDirection::Inactive:
        return media::MediaDirection::Inactive;
    }
    return media::MediaDirection::SendRecv;
}

PeerConnectionMediaSession::PeerConnectionMediaSession(std::unique_ptr<media::PeerConnection> connection,
                                                       media::MediaStreamPtr localStream)
    : connection_(std::move(connection)) {
    connection_->setLocalStream(std::move(localStream));
}

PeerConnectionMediaSession::~PeerConnectionMediaSession() { close(); }

QCoro::Task<SdpResult> PeerConnectionMediaSession::createOffer(kivora::sip::MediaDirection direction) {
    const media::MediaDirection wanted = toMediaDirection(direction);
    QCoro::Task<SdpResult> step = steps_.run<SdpResult>([this, wanted] { return offerStep(wanted); });
    SdpResult result = co_await std::move(step);
    co_return result;
}

// The answer takes what both the offer and our wish allow: a call we hold stays held when the
// far end re-offers sendrecv.
QCoro::Task<SdpResult> PeerConnectionMediaSession::createAnswer(QString remoteOffer,
                                                                kivora::sip::MediaDirection direction) {
    const media::MediaDirection wanted = toMediaDirection(direction);
    QCoro::Task<SdpResult> step =
        steps_.run<SdpResult>([this, remoteOffer, wanted] { return answerStep(remoteOffer, wanted); });
    SdpResult result = co_await std::move(step);
    co_return result;
}

QCoro::Task<QString> PeerConnectionMediaSession::applyAnswer(QString remoteAnswer) {
    QCoro::Task<SdpResult> step = steps_.run<SdpResult>([this, remoteAnswer] { return applyAnswerStep(remoteAnswer); });
    const SdpResult result = co_await std::move(step);
    co_return result.error;
}

QCoro::Task<SdpResult> PeerConnectionMediaSession::offerStep(media::MediaDirection direction) {
    SdpResult result;
    try {
        QCoro::Task<QString> offer = connection_->createOffer(direction);
        result.sdp = co_await std::move(offer);
    } catch (...) {
        result.error = errorText(std::current_exception(), QStringLiteral("unknown media error"));
    }
    co_return result;
}

QCoro::Task<SdpResult> PeerConnectionMediaSession::answerStep(QString remoteOffer, media::MediaDirection direction) {
    SdpResult result;
    try {
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Offer, remoteOffer);
        co_await std::move(apply);
        QCoro::Task<QString> answer = connection_->createAnswer(direction);
        result.sdp = co_await std::move(answer);
    } catch (...) {
        result.error = errorText(std::current_exception(), QStringLiteral("unknown media error"));
    }
    co_return result;
}

QCoro::Task<SdpResult> PeerConnectionMediaSession::applyAnswerStep(QString remoteAnswer) {
    SdpResult result;
    try {
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Answer, remoteAnswer);
        co_await std::move(apply);
    } catch (...) {
        result.error = errorText(std::current_exception(), QStringLiteral("unknown media error"));
    }
    co_return result;
}

void PeerConnectionMediaSession::setMicrophoneMuted(bool muted) {
    if (const media::MediaStreamTrackPtr track = connection_->senderTrack())
        track->setEnabled(!muted);
}

void PeerConnectionMediaSession::close() {
    if (connection_)
        connection_->close();
}
