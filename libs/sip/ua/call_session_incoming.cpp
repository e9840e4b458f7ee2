/*
 * Carries a call that arrives as an INVITE from its first response to the ACK. An INVITE either
 * rings until answer() or, when it replaces another call, is answered at once; both ways end in
 * runAnswer(), which waits for the media's SDP and then sends the 2xx. The phase moves from
 * Ringing through Answering and Accepted to Confirmed, and is checked again after reports and
 * waits, since the call may have ended meanwhile. The 2xx path also serves re-INVITEs.
 */
#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"
#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/sip_bodies.h"

#include <algorithm>

namespace kivora::sip {

using namespace call_detail;

// Takes the dialog the INVITE opens and tells the caller it arrived.
void CallSession::receiveInvite(const SipMessage &invite) {
    invite_ = invite;
    callId_ = std::string(invite.callId());
    localTag_ = ids::newTag();
    if (const auto from = invite.from())
        remote_ = *from;
    // Drops the From header's parameters, its tag among them, so that remote_ keeps just the name
    // and URI.
    remote_.params.clear();
    dialog_ = Dialog::asServer(invite, localTag_);
    inviteCseq_ = invite.cseq()->number;
    phase_ = Phase::Ringing;
    host_.respond(invite, 100);
}

void CallSession::startIncoming(const SipMessage &invite) {
    receiveInvite(invite);
    report(CallState::CallInitiation, Originator::Remote);
    // A listener may have answered or ended the call during the report; a 180 must not follow
    // that.
    if (isEnded() || phase_ != Phase::Ringing)
        return;
    host_.respond(invite, 180, localTag_, [this](SipMessage &ringing) { addContact(ringing); });
    report(CallState::Progress, Originator::Local, 180, QStringLiteral("Ringing"));
}

void CallSession::startReplacing(const SipMessage &invite, const std::shared_ptr<CallSession> &replaced) {
    receiveInvite(invite);
    takesOverFrom_ = replaced->id();
    replacing_ = replaced;
    // Set before the report, so listeners already see the mute; runAnswer() passes it to the media
    // once that exists.
    muted_ = replaced->isMuted();
    report(CallState::CallInitiation, Originator::Remote);
    if (isEnded() || phase_ != Phase::Ringing)
        return;
    answer(replaced->localStream());
}

void CallSession::endReplacedCall() {
    // Emptying replacing_ first makes a second run do nothing.
    const auto replaced = std::exchange(replacing_, {}).lock();
    if (!replaced || replaced->isEnded())
        return;
    replaced->sendBye();
    replaced->terminate(CallState::Ended, Originator::Remote, 0, QStringLiteral("Replaced"));
}

bool CallSession::isIncomingInvite(const SipMessage &cancel) const {
    if (!invite_ || direction_ != CallDirection::Incoming)
        return false;
    // A CANCEL carries the same top Via branch as the INVITE it cancels (RFC 3261 9.1).
    const auto a = invite_->topVia();
    const auto b = cancel.topVia();
    return a && b && a->branch() && b->branch() && *a->branch() == *b->branch() && invite_->callId() == cancel.callId();
}

bool CallSession::answer(std::shared_ptr<LocalMediaStream> localStream) {
    if (phase_ != Phase::Ringing || direction_ != CallDirection::Incoming)
        return false;
    stream_ = std::move(localStream);
    // Leaving Ringing before the coroutine starts makes a second answer() return false. True means
    // that answering has begun, not that it succeeded.
    phase_ = Phase::Answering;
    runAnswer();
    return true;
}

QCoro::Task<> CallSession::runAnswer() {
    // Keeps the call alive while the coroutine is suspended.
    const auto self = shared_from_this();
    media_ = createMediaSession();
    // Without an offer in the INVITE (late offer), ours goes in the 2xx and the answer comes in the ACK.
    const bool lateOffer = !isSdp(*invite_);
    Result<QString> sdp = Failure(QString());
    if (lateOffer) {
        sdp = co_await media_->createOffer(MediaDirection::SendRecv);
    } else {
        remoteHold_ = bodies::sdpIsHold(invite_->body());
        sdp = co_await media_->createAnswer(qs(invite_->body()), MediaDirection::SendRecv);
    }
    // A CANCEL during the wait has already drawn a 487, so no other final response may follow.
    if (isEnded())
        co_return;
    if (!sdp) {
        host_.respond(*invite_, 488, localTag_);
        endOverMedia(CallState::Failed, 488, sdp.error(), sdp.failureKind());
        co_return;
    }
    if (muted_)
        media_->setMicrophoneMuted(true);
    // With a late offer the stream is reported in takeAnswerFromAck(), once the far end's answer
    // is applied.
    if (!lateOffer) {
        report(CallState::Stream, Originator::Local);
        if (isEnded())
            co_return;
    }
    const auto allowed = invite_->allow();
    remoteAllowsUpdate_ = std::find(allowed.begin(), allowed.end(), "UPDATE") != allowed.end();
    SipMessage ok = makeResponse(*invite_, 200, localTag_);
    addContact(ok);
    host_.addCommonHeaders(ok);
    sessionTimer_.answer(*invite_, ok);
    ok.setBody(sdp->toStdString(), "application/sdp");
    phase_ = Phase::Accepted;
    // For an INVITE with CSeq 7 and no SDP this holds 7, so the ACK with CSeq 7 goes to
    // takeAnswerFromAck() instead of confirming the call directly.
    if (lateOffer)
        answerInAck_ = inviteCseq_;
    sendReliableOk(*invite_, std::move(ok));
    report(CallState::Accepted, Originator::Local, 200);
    // Listeners have seen this call take the place: the replaced one goes now, not before.
    endReplacedCall();
}

void CallSession::handleCancel(const SipMessage &cancel) {
    // The CANCEL gets its own 200 even when it comes too late to stop the call; the 487 below
    // answers the INVITE.
    host_.respond(cancel, 200);
    if (phase_ != Phase::Ringing && phase_ != Phase::Answering)
        return;
    host_.respond(*invite_, 487, localTag_);
    terminate(CallState::Failed, Originator::Remote, 487, QStringLiteral("Canceled"));
}

// ---- our 2xx until its ACK ----------------------------------------------------------------

void CallSession::sendReliableOk(const SipMessage &request, SipMessage ok) {
    // Must come before the move into the retransmitter, which repeats the 2xx until an ACK with
    // the same CSeq number.
    host_.transactions().respond(request, ok);
    okRetransmitter_.start(std::move(ok), request.cseq()->number, host_.transactions().timerT1());
}

void CallSession::acknowledged(const SipMessage &ack) {
    const std::uint32_t cseq = ack.cseq()->number;
    if (!okRetransmitter_.acknowledge(cseq))
        return;
    if (answerInAck_ == cseq) {
        answerInAck_.reset();
        takeAnswerFromAck(ack);
        return;
    }
    // The ACK of a re-INVITE finds the call already Confirmed and reports nothing.
    if (phase_ == Phase::Accepted) {
        phase_ = Phase::Confirmed;
        report(CallState::Confirmed, Originator::Remote);
    }
}

// The answer to the offer in our 2xx. Without one the new call cannot have media and ends; a
// re-INVITE's offer is withdrawn and the session stays as it was.
QCoro::Task<> CallSession::takeAnswerFromAck(SipMessage ack) {
    const auto self = shared_from_this();
    // Read before the wait: Accepted means the first INVITE, otherwise the offer came from
    // offerInAnswer().
    const bool newCall = phase_ == Phase::Accepted;
    Result<> applied = Failure(QStringLiteral("No SDP answer"));
    if (isSdp(ack))
        applied = co_await media_->applyAnswer(qs(ack.body()));
    if (isEnded())
        co_return;
    // Ends the Offering state set by offerInAnswer(), also when the answer was refused; otherwise
    // later holds and re-INVITEs would be turned away.
    if (!newCall)
        modify_ = Modify::Idle;
    if (!applied) {
        if (!newCall) {
            qCWarning(lcCall) << "the answer in the ACK was refused:" << applied.error();
            media_->rollbackLocalOffer();
            co_return;
        }
        // The INVITE already has its 2xx, so only a BYE can end the call now.
        sendBye();
        endOverMedia(CallState::Failed, 488, applied.error(), applied.failureKind());
        co_return;
    }
    if (!newCall)
        co_return;
    report(CallState::Stream, Originator::Remote);
    if (isEnded())
        co_return;
    phase_ = Phase::Confirmed;
    report(CallState::Confirmed, Originator::Remote);
}

// The phase is not checked: a missing ACK for a re-INVITE ends an established call too.
void CallSession::noAck() {
    qCWarning(lcCall) << "no ACK for our 2xx, ending call" << callId();
    sendBye();
    terminate(CallState::Ended, Originator::System, 408, QStringLiteral("No ACK"));
}

} // namespace kivora::sip
