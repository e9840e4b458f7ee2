#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"
#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/sip_bodies.h"

namespace kivora::sip {

using namespace call_detail;

// Takes the dialog the INVITE opens and tells the caller it arrived.
void CallSession::receiveInvite(const SipMessage &invite) {
    invite_ = invite;
    callId_ = std::string(invite.callId());
    localTag_ = ids::newTag();
    if (const auto from = invite.from())
        remote_ = *from;
    remote_.params.clear();
    dialog_ = Dialog::asServer(invite, localTag_);
    inviteCseq_ = invite.cseq()->number;
    phase_ = Phase::Ringing;
    host_.respond(invite, 100);
}

void CallSession::startIncoming(const SipMessage &invite) {
    receiveInvite(invite);
    report(CallState::CallInitiation, Originator::Remote);
    if (isEnded() || phase_ != Phase::Ringing)
        return;
    host_.respond(invite, 180, localTag_, [this](SipMessage &ringing) { addContact(ringing); });
    report(CallState::Progress, Originator::Local, 180, QStringLiteral("Ringing"));
}

void CallSession::startReplacing(const SipMessage &invite, const std::shared_ptr<CallSession> &replaced) {
    receiveInvite(invite);
    const auto stream = replaced->localStream();
    replaced->sendBye();
    replaced->terminate(CallState::Ended, Originator::Remote, 0, QStringLiteral("Replaced"));
    report(CallState::CallInitiation, Originator::Remote);
    answer(stream);
}

bool CallSession::isIncomingInvite(const SipMessage &cancel) const {
    if (!invite_ || direction_ != CallDirection::Incoming)
        return false;
    const auto a = invite_->topVia();
    const auto b = cancel.topVia();
    return a && b && a->branch() && b->branch() && *a->branch() == *b->branch() && invite_->callId() == cancel.callId();
}

bool CallSession::answer(std::shared_ptr<LocalMediaStream> localStream) {
    if (phase_ != Phase::Ringing || direction_ != CallDirection::Incoming)
        return false;
    stream_ = std::move(localStream);
    phase_ = Phase::Answering;
    runAnswer();
    return true;
}

QCoro::Task<> CallSession::runAnswer() {
    const auto self = shared_from_this();
    if (!isSdp(*invite_)) {
        host_.respond(*invite_, 488, localTag_);
        terminate(CallState::Failed, Originator::Local, 488, QStringLiteral("No SDP offer"));
        co_return;
    }
    media_ = host_.media().createSession(stream_, host_.settings().iceServers);
    remoteHold_ = bodies::sdpIsHold(invite_->body());
    const Result<QString> answer = co_await media_->createAnswer(qs(invite_->body()), MediaDirection::SendRecv);
    if (isEnded())
        co_return;
    if (!answer) {
        host_.respond(*invite_, 488, localTag_);
        terminate(CallState::Failed, Originator::Local, 488, QStringLiteral("Media error: ") + answer.error());
        co_return;
    }
    if (muted_)
        media_->setMicrophoneMuted(true);
    report(CallState::Stream, Originator::Local);
    if (isEnded())
        co_return;
    SipMessage ok = makeResponse(*invite_, 200, localTag_);
    addContact(ok);
    host_.addCommonHeaders(ok);
    ok.setBody(answer->toStdString(), "application/sdp");
    phase_ = Phase::Accepted;
    sendReliableOk(*invite_, std::move(ok));
    report(CallState::Accepted, Originator::Local, 200);
}

void CallSession::handleCancel(const SipMessage &cancel) {
    host_.respond(cancel, 200);
    if (phase_ != Phase::Ringing && phase_ != Phase::Answering)
        return;
    host_.respond(*invite_, 487, localTag_);
    terminate(CallState::Failed, Originator::Remote, 487, QStringLiteral("Canceled"));
}

// ---- our 2xx until its ACK ----------------------------------------------------------------

void CallSession::sendReliableOk(const SipMessage &request, SipMessage ok) {
    host_.transactions().respond(request, ok);
    okRetransmitter_.start(std::move(ok), request.cseq()->number, host_.transactions().timerT1());
}

void CallSession::acknowledged(const SipMessage &ack) {
    if (!okRetransmitter_.acknowledge(ack.cseq()->number))
        return;
    if (phase_ == Phase::Accepted) {
        phase_ = Phase::Confirmed;
        report(CallState::Confirmed, Originator::Remote);
    }
}

void CallSession::noAck() {
    qCWarning(lcCall) << "no ACK for our 2xx, ending call" << callId();
    sendBye();
    terminate(CallState::Ended, Originator::System, 408, QStringLiteral("No ACK"));
}

} // namespace kivora::sip
