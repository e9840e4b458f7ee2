/*
 * Transfers a call from either end of a REFER. When this side asks, the Refer-To value is built
 * and sent inside the dialog, and its request is kept in sentRefers_ under the REFER's CSeq, where
 * the far end's NOTIFYs find it and pass on the status they carry. When the far end asks, the
 * REFER is answered 202, a new call is placed with this call's stream, and an observer on that
 * call turns its states into NOTIFYs on this dialog until a final one closes the subscription.
 */
#include "libs/sip/ua/call_session.h"

#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/sip_bodies.h"

namespace kivora::sip {

using namespace call_detail;

std::shared_ptr<ReferRequest> CallSession::refer(const QString &target) {
    if (phase_ != Phase::Confirmed && phase_ != Phase::Accepted)
        return nullptr;
    const auto uri = host_.normalizeTarget(target);
    if (!uri)
        return nullptr;
    return sendRefer('<' + uri->toString() + '>');
}

std::shared_ptr<ReferRequest> CallSession::attendedRefer(const Call &consultation) {
    if (phase_ != Phase::Confirmed && phase_ != Phase::Accepted)
        return nullptr;
    // Both tags go into the Replaces value, so a consultation without them cannot be named to the
    // far end.
    if (consultation.fromTag().isEmpty() || consultation.toTag().isEmpty())
        return nullptr;
    const auto uri = host_.normalizeTarget(consultation.remoteIdentity());
    if (!uri)
        return nullptr;
    // RFC 3891 from the receiver's view: to-tag is the consultation callee's, from-tag ours.
    const std::string replaces = consultation.callId().toStdString() + ";to-tag=" + consultation.toTag().toStdString() +
                                 ";from-tag=" + consultation.fromTag().toStdString();
    // Replaces travels as a header inside the URI, so its own semicolons and equals signs need
    // escaping. Call id abc with to-tag 1 and from-tag 2 gives abc;to-tag=1;from-tag=2 before
    // that.
    return sendRefer('<' + uri->toString() + "?Replaces=" + bodies::escapeUriHeaderValue(replaces) + '>');
}

std::shared_ptr<ReferRequest> CallSession::sendRefer(const std::string &referTo) {
    // The phase also guards dialog_, which is dereferenced next: an outgoing call sets it before
    // it becomes Accepted.
    if (phase_ != Phase::Confirmed && phase_ != Phase::Accepted)
        return nullptr;
    SipMessage refer = dialog_->createRequest("REFER");
    refer.addHeader(HeaderId::ReferTo, referTo);
    NameAddress referredBy;
    referredBy.uri = host_.accountUri();
    referredBy.uri.params.clear();
    refer.addHeader(HeaderId::ReferredBy, referredBy.toString());
    addContact(refer);
    auto request = std::make_shared<ReferRequest>();
    // Held weakly, so the response handler does not prolong the request's life; the shared
    // pointers are in sentRefers_ and with the caller.
    const std::weak_ptr<ReferRequest> weakRequest = request;
    sendInDialog(std::move(refer), [this, weakRequest](const SipMessage &response, const SipMessage &sent) {
        const int status = response.statusCode();
        const auto request = weakRequest.lock();
        if (status < 200 || !request)
            return;
        if (status >= 300) {
            sentRefers_.erase(sent.cseq()->number);
            request->reportStatus(status, qs(response.reasonPhrase()));
            return;
        }
        // The CSeq of the REFER that was answered is the number a NOTIFY repeats in its id. If it
        // differs from the first one sent, both keys lead to the same request.
        sentRefers_[sent.cseq()->number] = request;
    });
    // Also keyed by the CSeq it left with, in case a NOTIFY overtakes the 202.
    sentRefers_[dialog_->localCseq()] = request;
    connect(request.get(), &ReferRequest::accepted, this, [this] {
        // The far end has the transferee now: this leg is done.
        hangup();
    });
    return request;
}

void CallSession::handleNotify(const SipMessage &notify) {
    host_.respond(notify, 200);
    const NotifyEvent event = notifyEventOf(notify);
    const auto self = shared_from_this();
    host_.notifyListeners([&](UserAgentListener &listener) { listener.onNewNotify(self, event); });

    const auto eventHeader = notify.event();
    // Listeners have just run and may have ended the call, so its state is read again here.
    if (!eventHeader || eventHeader->value != "refer" || isEnded())
        return;
    const auto status = bodies::parseSipfragStatus(notify.body());
    if (!status)
        return;
    std::shared_ptr<ReferRequest> request;
    if (const auto id = eventHeader->params.value("id")) {
        const auto it =
            sentRefers_.find(static_cast<std::uint32_t>(std::strtoul(std::string(*id).c_str(), nullptr, 10)));
        if (it != sentRefers_.end())
            request = it->second;
    } else if (!sentRefers_.empty()) {
        // Without an id the newest REFER is meant: the map is ordered by CSeq, so with keys 3 and
        // 5 this takes 5. An id that matches nothing does not fall back to this.
        request = sentRefers_.rbegin()->second;
    }
    if (!request)
        return;
    // A final status drops every key of the request, not just the one found, as it can be stored
    // under two. The local shared pointer keeps it alive for the report below.
    if (*status >= 200) {
        for (auto it = sentRefers_.begin(); it != sentRefers_.end();)
            it = it->second == request ? sentRefers_.erase(it) : std::next(it);
    }
    request->reportStatus(*status, QString::fromUtf8(event.body).trimmed());
}

void CallSession::handleRefer(const SipMessage &refer) {
    const auto referTo = refer.referTo();
    if (!referTo || !referTo->uri.isSip()) {
        host_.respond(refer, 400);
        return;
    }
    if (phase_ != Phase::Confirmed || !host_.settings().acceptIncomingRefer) {
        host_.respond(refer, 603);
        return;
    }
    // Copied out because the observer below needs the number long after this message is gone.
    const std::uint32_t referCseq = refer.cseq()->number;
    host_.respond(refer, 202, {}, [this](SipMessage &response) { addContact(response); });
    // Listeners read the Refer-To as it came (with any Replaces) from the event's cause.
    report(CallState::Refer, Originator::Remote, 0, qs(*refer.headerValue(HeaderId::ReferTo)));
    // A listener may hang up while it handles the report; then no new call is placed.
    if (isEnded())
        return;
    sendReferNotify(referCseq, 100, "Trying", false);

    OutgoingCallOptions options;
    if (const auto replaces = referTo->uri.header("Replaces"))
        options.replaces = std::string(*replaces);
    if (const auto referredBy = refer.headerValue(HeaderId::ReferredBy))
        options.referredBy = std::string(*referredBy);
    // The new call takes this one's place: same stream, same mute; listeners follow it by its
    // takesOverFrom instead of ending the stream with this call.
    options.takesOverFrom = id();
    options.muted = muted_;
    Uri target = referTo->uri;
    // The Replaces header was read above and goes into the INVITE as a header of its own, so the
    // request URI must not carry it too.
    target.headers.clear();
    const auto call = host_.placeCall(target, stream_, options);
    if (!call) {
        sendReferNotify(referCseq, 503, "Service Unavailable", true);
        return;
    }
    // Weak, so the new call does not keep this one alive; once this call is gone or ended, its
    // progress is no longer sent.
    const std::weak_ptr<CallSession> weakSelf = shared_from_this();
    call->observer = [weakSelf, referCseq](const CallStateEvent &event) {
        const auto self = weakSelf.lock();
        if (!self || self->isEnded())
            return;
        // A 180 goes out as an interim NOTIFY and a confirmed call as a final 200. A failure keeps
        // its status from 300 up, so 486 stays 486, while 0 becomes 503.
        if (event.state == CallState::Progress && event.statusCode > 100)
            self->sendReferNotify(referCseq, event.statusCode, event.cause.toStdString(), false);
        else if (event.state == CallState::Confirmed)
            self->sendReferNotify(referCseq, 200, "OK", true);
        else if (event.state == CallState::Failed)
            self->sendReferNotify(referCseq, event.statusCode >= 300 ? event.statusCode : 503,
                                  event.cause.isEmpty() ? "Service Unavailable" : event.cause.toStdString(), true);
    };
}

void CallSession::sendReferNotify(std::uint32_t referCseq, int statusCode, const std::string &reason, bool final) {
    if (!dialog_ || isEnded())
        return;
    SipMessage notify = dialog_->createRequest("NOTIFY");
    // The id ties the NOTIFY to its REFER: one with CSeq 7 gives refer;id=7.
    notify.addHeader(HeaderId::Event, "refer;id=" + std::to_string(referCseq));
    notify.addHeader(HeaderId::SubscriptionState, final ? "terminated;reason=noresource" : "active;expires=60");
    addContact(notify);
    notify.setBody(bodies::sipfrag(statusCode, reason), "message/sipfrag;version=2.0");
    sendInDialog(std::move(notify));
}

} // namespace kivora::sip
