#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/sip_ids.h"
#include "libs/sip/ua/call_session_internal.h"

namespace kivora::sip {

using namespace call_detail;

void CallSession::startOutgoing(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                                const OutgoingCallOptions &options) {
    stream_ = std::move(stream);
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
    media_ = host_.media().createSession(stream_, host_.settings().iceServers);
    const Result<QString> offer = co_await media_->createOffer(MediaDirection::SendRecv);
    if (isEnded())
        co_return;
    if (!offer) {
        terminate(CallState::Failed, Originator::Local, 0, QStringLiteral("Media error: ") + offer.error());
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
    host_.send(
        std::move(invite),
        [self](const SipMessage &response, const SipMessage &sent) { self->onInviteResponse(response, sent); },
        // No new credentials for an INVITE we have given up.
        [self] { return !self->isEnded(); });
}

void CallSession::onInviteResponse(const SipMessage &response, const SipMessage &sent) {
    lastInviteSent_ = sent;
    const int status = response.statusCode();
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
        } else if (phase_ == Phase::Calling) {
            phase_ = Phase::Proceeding;
        }
        return;
    }
    terminate(CallState::Failed, Originator::Remote, status, qs(response.reasonPhrase()));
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
        host_.transactions().sendAck(dialog->createAck(sent.cseq()->number));
        SipMessage bye = dialog->createRequest("BYE");
        host_.addCommonHeaders(bye);
        host_.send(std::move(bye), [self](const SipMessage &, const SipMessage &) {});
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
    const Result<> applied = isSdp(response) ? co_await media_->applyAnswer(qs(response.body()))
                                             : Result<>(Failure(QStringLiteral("No SDP answer")));
    if (isEnded())
        co_return;
    if (!applied) {
        sendBye();
        terminate(CallState::Failed, Originator::Local, 488, QStringLiteral("Media error: ") + applied.error());
        co_return;
    }
    report(CallState::Stream, Originator::Remote);
    report(CallState::Accepted, Originator::Remote, response.statusCode());
    if (isEnded())
        co_return;
    phase_ = Phase::Confirmed;
    report(CallState::Confirmed, Originator::Local);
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
}

void CallSession::handleStrayResponse(const SipMessage &response) {
    const auto cseq = response.cseq();
    if (cseq && cseq->method == "INVITE" && response.statusCode() >= 200 && response.statusCode() < 300)
        completeOutgoing(response, lastInviteSent_ ? *lastInviteSent_ : response);
}

} // namespace kivora::sip
