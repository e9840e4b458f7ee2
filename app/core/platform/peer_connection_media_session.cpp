#include "core/platform/peer_connection_media_session.h"

#include "core/utils/error_text.h"

#include "libs/media/media_error.h"

using kivora::Failure;
using kivora::Result;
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

QCoro::Task<Result<QString>> PeerConnectionMediaSession::createOffer(kivora::sip::MediaDirection direction) {
    const media::MediaDirection wanted = toMediaDirection(direction);
    QCoro::Task<Result<QString>> step = steps_.run<Result<QString>>([this, wanted] { return offerStep(wanted); });
    Result<QString> result = co_await std::move(step);
    co_return result;
}

// The answer takes what both the offer and our wish allow: a call we hold stays held when the
// far end re-offers sendrecv.
QCoro::Task<Result<QString>> PeerConnectionMediaSession::createAnswer(QString remoteOffer,
                                                                      kivora::sip::MediaDirection direction) {
    const media::MediaDirection wanted = toMediaDirection(direction);
    QCoro::Task<Result<QString>> step =
        steps_.run<Result<QString>>([this, remoteOffer, wanted] { return answerStep(remoteOffer, wanted); });
    Result<QString> result = co_await std::move(step);
    co_return result;
}

QCoro::Task<Result<>> PeerConnectionMediaSession::applyAnswer(QString remoteAnswer) {
    QCoro::Task<Result<>> step = steps_.run<Result<>>([this, remoteAnswer] { return applyAnswerStep(remoteAnswer); });
    Result<> result = co_await std::move(step);
    co_return result;
}

QCoro::Task<Result<>> PeerConnectionMediaSession::rollbackLocalOffer() {
    QCoro::Task<Result<>> step = steps_.run<Result<>>([this] { return rollbackStep(); });
    Result<> result = co_await std::move(step);
    co_return result;
}

QCoro::Task<Result<QString>> PeerConnectionMediaSession::offerStep(media::MediaDirection direction) {
    try {
        QCoro::Task<QString> offer = connection_->createOffer(direction);
        QString sdp = co_await std::move(offer);
        co_return sdp;
    } catch (...) {
        co_return Failure(errorText(std::current_exception(), QStringLiteral("unknown media error")));
    }
}

QCoro::Task<Result<QString>> PeerConnectionMediaSession::answerStep(QString remoteOffer,
                                                                    media::MediaDirection direction) {
    try {
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Offer, remoteOffer);
        co_await std::move(apply);
        QCoro::Task<QString> answer = connection_->createAnswer(direction);
        QString sdp = co_await std::move(answer);
        co_return sdp;
    } catch (...) {
        co_return Failure(errorText(std::current_exception(), QStringLiteral("unknown media error")));
    }
}

QCoro::Task<Result<>> PeerConnectionMediaSession::applyAnswerStep(QString remoteAnswer) {
    try {
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Answer, remoteAnswer);
        co_await std::move(apply);
    } catch (...) {
        co_return Failure(errorText(std::current_exception(), QStringLiteral("unknown media error")));
    }
    co_return Result<>();
}

QCoro::Task<Result<>> PeerConnectionMediaSession::rollbackStep() {
    try {
        QCoro::Task<void> rollback = connection_->rollbackLocalOffer();
        co_await std::move(rollback);
    } catch (...) {
        co_return Failure(errorText(std::current_exception(), QStringLiteral("unknown media error")));
    }
    co_return Result<>();
}

void PeerConnectionMediaSession::setMicrophoneMuted(bool muted) {
    if (const media::MediaStreamTrackPtr track = connection_->senderTrack())
        track->setEnabled(!muted);
}

void PeerConnectionMediaSession::close() {
    if (connection_)
        connection_->close();
}
