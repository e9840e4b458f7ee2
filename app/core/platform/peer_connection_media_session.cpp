/*
 * Carries out the SDP steps of one SIP call on a WebRTC peer connection. Each public SDP method
 * hands its private step to the operation chain as a lambda and awaits the outcome, so a step
 * starts only when its turn comes. The steps catch what the connection throws and return it as a
 * Failure, which is how errors reach the caller. Mute, hold and close do not join the queue; they
 * act on the connection at once, even while a step is waiting.
 */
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
    // Reached only by a value outside the four enumerators, since each case returns. Without it
    // such a value would run off the end of the function, which is undefined behaviour.
    return media::MediaDirection::SendRecv;
}

namespace {

// The step's failure in words, with the cause the call acts on.
Failure mediaFailure(const std::exception_ptr &error) {
    auto kind = kivora::sip::MediaFailureKind::Other;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. An error that is not a
        // MediaError, or is one of another kind, leaves the kind at Other.
        std::rethrow_exception(error);
    } catch (const media::MediaError &mediaError) {
        if (mediaError.kind() == media::MediaErrorKind::noNetworkAddress)
            kind = kivora::sip::MediaFailureKind::NoNetworkAddress;
    } catch (...) {
    }
    // The kind travels as the Failure's integer code, so whoever reads that code has to compare it
    // with MediaFailureKind.
    return Failure(errorText(error, QStringLiteral("unknown media error")), int(kind));
}

} // namespace

PeerConnectionMediaSession::PeerConnectionMediaSession(std::unique_ptr<media::PeerConnection> connection,
                                                       media::MediaStreamPtr localStream)
    : connection_(std::move(connection)) {
    // Goes through the member because the parameter has been moved from by now. The connection
    // must not be null: it is used here without a check.
    connection_->setLocalStream(std::move(localStream));
}

// An explicit close() may have come earlier, so the connection can be told to close twice.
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

QCoro::Task<Result<>> PeerConnectionMediaSession::replaceAnswer(QString remoteAnswer) {
    QCoro::Task<Result<>> step = steps_.run<Result<>>([this, remoteAnswer] { return replaceAnswerStep(remoteAnswer); });
    Result<> result = co_await std::move(step);
    co_return result;
}

QCoro::Task<Result<>> PeerConnectionMediaSession::rollbackLocalOffer() {
    QCoro::Task<Result<>> step = steps_.run<Result<>>([this] { return rollbackStep(); });
    Result<> result = co_await std::move(step);
    co_return result;
}

QCoro::Task<Result<QString>> PeerConnectionMediaSession::offerStep(media::MediaDirection direction) {
    // Noted inside the step, not in createOffer, so it changes in queue order and tells which
    // offer really ran last. replaceAnswerStep repeats this direction: after an offer with
    // SendOnly, its own offer is SendOnly too. It is set before the attempt, so a failed offer
    // also leaves its direction here.
    lastOfferDirection_ = direction;
    try {
        QCoro::Task<QString> offer = connection_->createOffer(direction);
        QString sdp = co_await std::move(offer);
        co_return sdp;
    } catch (...) {
        co_return mediaFailure(std::current_exception());
    }
}

QCoro::Task<Result<QString>> PeerConnectionMediaSession::answerStep(QString remoteOffer,
                                                                    media::MediaDirection direction) {
    try {
        // The far end's offer has to be in place first, because an answer is always made to the
        // remote offer the connection holds. If applying it throws, no answer is attempted and the
        // caller gets that failure.
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Offer, remoteOffer);
        co_await std::move(apply);
        QCoro::Task<QString> answer = connection_->createAnswer(direction);
        QString sdp = co_await std::move(answer);
        co_return sdp;
    } catch (...) {
        co_return mediaFailure(std::current_exception());
    }
}

QCoro::Task<Result<>> PeerConnectionMediaSession::applyAnswerStep(QString remoteAnswer) {
    try {
        // Needs a local offer still waiting for its answer, normally the one from offerStep; a
        // connection in the stable state refuses an answer.
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Answer, remoteAnswer);
        co_await std::move(apply);
    } catch (...) {
        co_return mediaFailure(std::current_exception());
    }
    // A default Result stands for success with no value; the failures have already returned from
    // the catch block.
    co_return Result<>();
}

// The connection is stable with the first answer; it takes another only for an offer of its own.
// That offer stays local: it carries the same ICE credentials, fingerprint and codecs as the one the
// far end answered, so the new answer fits it.
QCoro::Task<Result<>> PeerConnectionMediaSession::replaceAnswerStep(QString remoteAnswer) {
    try {
        // Offer and answer share one queued step, so no other SDP step can slip in between and
        // find the offer pending. The SDP text that createOffer returns is dropped on purpose;
        // only the change of the connection's state matters. If the offer fails, the new answer is
        // not applied.
        QCoro::Task<QString> offer = connection_->createOffer(lastOfferDirection_);
        co_await std::move(offer);
        QCoro::Task<void> apply = connection_->setRemoteDescription(media::SdpType::Answer, remoteAnswer);
        co_await std::move(apply);
    } catch (...) {
        co_return mediaFailure(std::current_exception());
    }
    co_return Result<>();
}

// Takes back a local offer that will get no answer, which returns the connection to the stable
// state, ready for a new offer from either end.
QCoro::Task<Result<>> PeerConnectionMediaSession::rollbackStep() {
    try {
        QCoro::Task<void> rollback = connection_->rollbackLocalOffer();
        co_await std::move(rollback);
    } catch (...) {
        co_return mediaFailure(std::current_exception());
    }
    co_return Result<>();
}

void PeerConnectionMediaSession::setMicrophoneMuted(bool muted) {
    // With no track being sent there is nothing to mute, and the wish is not remembered for a
    // track that comes later. The flag is inverted: muted true means enabled false.
    if (const media::MediaStreamTrackPtr track = connection_->senderTrack())
        track->setEnabled(!muted);
}

// The leg's, not the track's: mute stays the agent's, and a track shared with a consultation
// keeps sending there.
void PeerConnectionMediaSession::setHeld(bool held) { connection_->setHeld(held); }

// The connection object itself stays owned until the session is destroyed, so peerConnection()
// still returns it after closing.
void PeerConnectionMediaSession::close() {
    if (connection_)
        connection_->close();
}
