#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/sip_ids.h"
#include "libs/sip/transaction/transaction_layer.h"
#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/sip_bodies.h"

#include <algorithm>

namespace kivora::sip {

using namespace call_detail;

void CallSession::startOutgoing(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                                const OutgoingCallOptions &options) {
    stream_ = std::move(stream);
    takesOverFrom_ = options.takesOverFrom;
    muted_ = options.muted;
    callId_ = ids::newCallId();
    localTag_ = ids::newTag();
    remote_.uri = target;
    remote_.uri.headers.clear();
    phase_ = Phase::Calling;
    report(CallState::CallInitiation, Originator::Local);
    runOutgoing(remote_.uri, options);
}

QCoro::Task<> CallSession::runOutgoing(Uri target, OutgoingCallOptions options) {
    const auto self = shared_from_this();
    media_ = createMediaSession();
    const Result<QString> offer = co_await media_->createOffer(MediaDirection::SendRecv);
    if (isEnded())
        co_return;
    if (!offer) {
        endOverMedia(CallState::Failed, 0, offer.error(), offer.failureKind());
        co_return;
    }
    if (muted_)
        media_->setMicrophoneMuted(true);

    SipMessage invite = SipMessage::makeRequest("INVITE", target);
    NameAddress from = host_.localAddress();
    from.params.set("tag", localTag_);
    NameAddress to;
    to.uri = target;
    invite.addHeader(HeaderId::MaxForwards, "70");
    invite.addHeader(HeaderId::From, from.toString());
    invite.addHeader(HeaderId::To, to.toString());
    invite.addHeader(HeaderId::CallId, callId_);
    invite.addHeader(HeaderId::CSeq, "1 INVITE");
    addContact(invite);
    if (options.replaces)
        invite.addHeader(HeaderId::Replaces, *options.replaces);
    if (options.referredBy)
        invite.addHeader(HeaderId::ReferredBy, *options.referredBy);
    host_.addCommonHeaders(invite);
    invite.setBody(offer->toStdString(), "application/sdp");

    report(CallState::Connecting, Originator::Local);
    if (isEnded())
        co_return;
    sendInvite(std::move(invite));
}

void CallSession::sendInvite(SipMessage invite) {
    const auto self = shared_from_this();
    host_.send(
        std::move(invite),
        [self](const SipMessage &response, const SipMessage &sent) { self->onInviteResponse(response, sent); },
        // No new credentials for an INVITE we have given up.
        [self] { return !self->isEnded(); });
}

void CallSession::onInviteResponse(const SipMessage &response, const SipMessage &sent) {
    lastInviteSent_ = sent;
    const int status = response.statusCode();
    if (status >= 200)
        cancelDeadline_.reset();
    if (status >= 200 && status < 300) {
        completeOutgoing(response, sent);
        return;
    }
    if (status < 200 && phase_ == Phase::Cancelled) {
        // Hung up before anything was heard back: the INVITE can be cancelled only now.
        sendCancel();
        return;
    }
    if (isEnded())
        return;
    if (status < 200) {
        if (status > 100) {
            phase_ = Phase::Early;
            report(CallState::Progress, Originator::Remote, status, qs(response.reasonPhrase()));
            if (!isEnded() && isSdp(response))
                applyEarlyAnswer(qs(response.body()));
        } else if (phase_ == Phase::Calling) {
            phase_ = Phase::Proceeding;
        }
        return;
    }
    if (status == 422 && sessionIntervalRetries_ < 2 && sessionTimer_.raiseTo(response)) {
        // The far end or a proxy wants a longer session interval: ask again with it (RFC 4028 7.4).
        ++sessionIntervalRetries_;
        SipMessage retry = sent;
        retry.removeHeader(HeaderId::Via);
        retry.removeHeader(HeaderId::Authorization);
        retry.removeHeader(HeaderId::ProxyAuthorization);
        retry.setHeader(HeaderId::CSeq, std::to_string(sent.cseq()->number + 1) + " INVITE");
        sessionTimer_.addRequestHeaders(retry);
        sendInvite(std::move(retry));
        return;
    }
    switch (response.localCause()) {
    case LocalResponseCause::None:
        terminate(CallState::Failed, Originator::Remote, status, qs(response.reasonPhrase()));
        return;
    case LocalResponseCause::NoAnswer:
        failureKind_ = CallFailureKind::ServerSilent;
        break;
    case LocalResponseCause::NotDelivered:
        failureKind_ = CallFailureKind::NoConnection;
        break;
    }
    // Made up here for an INVITE that got no answer: nobody on the far side said it.
    terminate(CallState::Failed, Originator::System, status, qs(response.reasonPhrase()));
}

// Early media: the SDP of a 180 or 183 is the far end's answer for now, so its ringback or
// announcement plays before the call is answered. Listeners hear of the media (STREAM) only with
// the 2xx: to them STREAM means a call in progress.
QCoro::Task<> CallSession::applyEarlyAnswer(QString sdp) {
    const auto self = shared_from_this();
    const bool first = earlyAnswer_.isEmpty();
    if (!first && bodies::sameSdpSession(earlyAnswer_.toStdString(), sdp.toStdString()))
        co_return;
    earlyAnswer_ = sdp;
    Result<> applied;
    if (first)
        applied = co_await media_->applyAnswer(sdp);
    else
        applied = co_await media_->replaceAnswer(sdp);
    if (isEnded() || applied)
        co_return;
    qCWarning(lcCall) << "early media refused:" << applied.error();
    if (phase_ == Phase::Accepted || phase_ == Phase::Confirmed) {
        // The 2xx repeated this answer and counted on it.
        sendBye();
        endOverMedia(CallState::Ended, 488, applied.error(), applied.failureKind());
    } else {
        // The 2xx brings the answer again and applies it itself.
        earlyAnswer_.clear();
    }
}

QCoro::Task<> CallSession::completeOutgoing(SipMessage response, SipMessage sent) {
    const auto self = shared_from_this();
    if (dialog_ && dialog_->matches(response.callId(), localTag_, tagOf(response.to()))) {
        // A retransmitted 2xx: our ACK was lost. Acknowledged with the CSeq of the INVITE it answers,
        // which for a re-INVITE is not the first one's.
        host_.transactions().sendAck(dialog_->createAck(response.cseq()->number));
        co_return;
    }
    auto dialog = Dialog::asClient(sent, response);
    if (!dialog) {
        terminate(CallState::Failed, Originator::System, 502, QStringLiteral("Invalid answer"));
        co_return;
    }
    if (dialog_) {
        // A second fork answered: take it and leave it at once.
        endStrayAnswer(host_, response);
        co_return;
    }
    dialog_ = std::move(*dialog);
    inviteCseq_ = sent.cseq()->number;
    host_.transactions().sendAck(dialog_->createAck(response.cseq()->number));
    if (isEnded()) {
        // Answered while we were giving up.
        sendBye();
        terminate(CallState::Failed, Originator::Local, 487, QStringLiteral("Canceled"));
        co_return;
    }
    phase_ = Phase::Accepted;
    const auto allowed = response.allow();
    remoteAllowsUpdate_ = std::find(allowed.begin(), allowed.end(), "UPDATE") != allowed.end();
    sessionTimer_.confirm(response);
    const Result<> applied = co_await applyFinalAnswer(response);
    if (isEnded())
        co_return;
    if (!applied) {
        sendBye();
        endOverMedia(CallState::Failed, 488, applied.error(), applied.failureKind());
        co_return;
    }
    report(CallState::Stream, Originator::Remote);
    report(CallState::Accepted, Originator::Remote, response.statusCode());
    if (isEnded())
        co_return;
    phase_ = Phase::Confirmed;
    report(CallState::Confirmed, Originator::Local);
}

// The answer in the 2xx: the one the media has when an early answer came first with the same
// session, a replacement when it differs (another fork, or the far end changed its media).
QCoro::Task<Result<>> CallSession::applyFinalAnswer(SipMessage response) {
    const auto self = shared_from_this();
    if (!isSdp(response)) {
        if (!earlyAnswer_.isEmpty())
            co_return Result<>();
        co_return Failure(QStringLiteral("No SDP answer"));
    }
    const QString sdp = qs(response.body());
    if (earlyAnswer_.isEmpty()) {
        Result<> applied = co_await media_->applyAnswer(sdp);
        co_return applied;
    }
    if (bodies::sameSdpSession(earlyAnswer_.toStdString(), response.body()))
        co_return Result<>();
    Result<> replaced = co_await media_->replaceAnswer(sdp);
    co_return replaced;
}

void CallSession::sendCancel() {
    if (!lastInviteSent_)
        return;
    const SipMessage &invite = *lastInviteSent_;
    // Once per INVITE: after a digest challenge the INVITE that rings has a new branch.
    const std::string branch(invite.topVia()->branch().value_or(std::string_view()));
    if (branch == cancelledBranch_)
        return;
    cancelledBranch_ = branch;
    SipMessage cancel = SipMessage::makeRequest("CANCEL", invite.requestUri());
    if (const auto via = invite.headerValue(HeaderId::Via))
        cancel.addHeader(HeaderId::Via, *via);
    for (const auto &route : invite.headerValues(HeaderId::Route))
        cancel.addHeader(HeaderId::Route, route);
    cancel.addHeader(HeaderId::MaxForwards, "70");
    cancel.addHeader(HeaderId::From, *invite.headerValue(HeaderId::From));
    cancel.addHeader(HeaderId::To, *invite.headerValue(HeaderId::To));
    cancel.addHeader(HeaderId::CallId, invite.callId());
    cancel.addHeader(HeaderId::CSeq, std::to_string(invite.cseq()->number) + " CANCEL");
    host_.addCommonHeaders(cancel);
    host_.transactions().sendCancel(cancel, [](const SipMessage &) {});
    cancelDeadline_ = host_.createTimer([this] { giveUpCancelledInvite(); });
    cancelDeadline_->start(host_.transactions().timerT1() * 64);
}

// The far end took our CANCEL but never ended the INVITE with a final answer: the call is over
// for us already, and its transaction goes too. It may hold the last reference to this call.
void CallSession::giveUpCancelledInvite() {
    qCWarning(lcCall) << "no final answer to our cancelled INVITE, giving it up:" << callId();
    TransactionLayer &transactions = host_.transactions();
    const std::string branch = cancelledBranch_;
    transactions.forget(branch);
}

void CallSession::endStrayAnswer(CallHost &host, const SipMessage &response) {
    const auto cseq = response.cseq();
    const auto via = response.topVia();
    if (!cseq || cseq->method != "INVITE" || response.statusCode() < 200 || response.statusCode() >= 300)
        return;
    // Only an answer to an INVITE of ours.
    if (!via || via->host != host.transactions().viaHost())
        return;
    auto dialog = Dialog::asClient(response, response);
    if (!dialog)
        return;
    host.transactions().sendAck(dialog->createAck(cseq->number));
    SipMessage bye = dialog->createRequest("BYE");
    host.addCommonHeaders(bye);
    host.send(std::move(bye), [](const SipMessage &, const SipMessage &) {});
}

void CallSession::handleStrayResponse(const SipMessage &response) {
    const auto cseq = response.cseq();
    if (cseq && cseq->method == "INVITE" && response.statusCode() >= 200 && response.statusCode() < 300)
        completeOutgoing(response, lastInviteSent_ ? *lastInviteSent_ : response);
}

} // namespace kivora::sip
