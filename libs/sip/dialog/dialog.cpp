/*
 * Builds dialog state from the messages that open a dialog and stamps it onto later requests.
 * asClient and asServer fill the same fields from opposite ends, so what is local for one comes
 * from From and for the other from To. createRequest and createAck read those fields and both go
 * through applyRoute for routing. Arriving messages change the state through acceptRemoteCseq,
 * refreshRemoteTarget and confirmWith, so a request built before such a call still carries the
 * older target or routes.
 */
#include "libs/sip/dialog/dialog.h"

#include <algorithm>

namespace kivora::sip {

namespace {

// Without a Contact the two factories fail, while refreshRemoteTarget keeps the target it has.
std::optional<Uri> firstContact(const SipMessage &message) {
    const auto contacts = message.contacts();
    if (contacts.empty())
        return std::nullopt;
    return contacts.front().uri;
}

NameAddress withTag(NameAddress address, const std::string &tag) {
    if (!tag.empty())
        address.params.set("tag", tag);
    return address;
}

} // namespace

std::optional<Dialog> Dialog::asClient(const SipMessage &request, const SipMessage &response) {
    const auto from = request.from();
    const auto to = response.to();
    const auto cseq = request.cseq();
    const auto target = firstContact(response);
    // Our tag comes from the request and theirs from the response, so a response without a to-tag
    // creates no dialog.
    if (!from || !to || !cseq || !from->tag() || !to->tag() || !target)
        return std::nullopt;
    Dialog dialog;
    dialog.m_isCaller = true;
    dialog.m_callId = std::string(request.callId());
    dialog.m_localTag = std::string(*from->tag());
    dialog.m_remoteTag = std::string(*to->tag());
    dialog.m_local = *from;
    dialog.m_remote = *to;
    dialog.m_remoteTarget = *target;
    // Record-Route in reverse order for the caller (§12.1.2).
    auto routes = response.recordRoutes();
    // Proxies put their entry on top, so the one nearest the caller is last: "P2, P1" becomes P1,
    // P2.
    std::reverse(routes.begin(), routes.end());
    dialog.m_routeSet = std::move(routes);
    dialog.m_localCseq = cseq->number;
    return dialog;
}

std::optional<Dialog> Dialog::asServer(const SipMessage &request, const std::string &localTag) {
    const auto from = request.from();
    const auto to = request.to();
    const auto cseq = request.cseq();
    const auto target = firstContact(request);
    if (!from || !to || !cseq || !from->tag() || !target)
        return std::nullopt;
    Dialog dialog;
    dialog.m_isCaller = false;
    dialog.m_callId = std::string(request.callId());
    dialog.m_localTag = localTag;
    dialog.m_remoteTag = std::string(*from->tag());
    // Our tag has to be in the stored address, because createRequest writes it out as From.
    dialog.m_local = withTag(*to, localTag);
    dialog.m_remote = *from;
    dialog.m_remoteTarget = *target;
    dialog.m_routeSet = request.recordRoutes();
    // The local counter stays 0 here, so the first request we create ourselves gets CSeq 1.
    dialog.m_remoteCseq = cseq->number;
    return dialog;
}

SipMessage Dialog::createRequest(std::string_view method) {
    // ACK and CANCEL repeat the number of their INVITE: after INVITE 5, CANCEL is 5 and a
    // following BYE is 6.
    if (method != "ACK" && method != "CANCEL")
        ++m_localCseq;
    SipMessage request = SipMessage::makeRequest(method, m_remoteTarget);
    applyRoute(request);
    request.addHeader(HeaderId::MaxForwards, "70");
    request.addHeader(HeaderId::From, m_local.toString());
    request.addHeader(HeaderId::To, m_remote.toString());
    request.addHeader(HeaderId::CallId, m_callId);
    request.addHeader(HeaderId::CSeq, std::to_string(m_localCseq) + ' ' + std::string(method));
    return request;
}

// Takes the number from the caller because m_localCseq may have moved on: with INVITE 2 and then
// UPDATE 3, the ACK must still say 2.
SipMessage Dialog::createAck(std::uint32_t inviteCseq) const {
    SipMessage ack = SipMessage::makeRequest("ACK", m_remoteTarget);
    applyRoute(ack);
    ack.addHeader(HeaderId::MaxForwards, "70");
    ack.addHeader(HeaderId::From, m_local.toString());
    ack.addHeader(HeaderId::To, m_remote.toString());
    ack.addHeader(HeaderId::CallId, m_callId);
    ack.addHeader(HeaderId::CSeq, std::to_string(inviteCseq) + " ACK");
    return ack;
}

void Dialog::applyRoute(SipMessage &request) const {
    if (m_routeSet.empty())
        return;
    // Only the first hop decides. With routes A, B and target T, a loose A gives URI T and Route
    // A, B; a strict A gives URI A and Route B, T.
    const bool looseRouting = m_routeSet.front().uri.params.has("lr");
    auto first = m_routeSet.begin();
    if (!looseRouting) {
        // Strict router (§12.2.1.1): it becomes the Request-URI and the target goes last.
        request.setRequestUri(m_routeSet.front().uri);
        ++first;
    }
    for (auto it = first; it != m_routeSet.end(); ++it)
        request.addHeader(HeaderId::Route, it->toString());
    if (!looseRouting) {
        NameAddress target;
        target.uri = m_remoteTarget;
        request.addHeader(HeaderId::Route, target.toString());
    }
}

bool Dialog::acceptRemoteCseq(std::uint32_t cseq) {
    // Repeats are refused as well as older numbers, and gaps are fine: after 7, both 6 and 7 fail
    // and 9 passes. With nothing recorded yet, any number is accepted.
    if (m_remoteCseq && cseq <= *m_remoteCseq)
        return false;
    m_remoteCseq = cseq;
    return true;
}

void Dialog::refreshRemoteTarget(const SipMessage &message) {
    if (const auto target = firstContact(message))
        m_remoteTarget = *target;
}

void Dialog::confirmWith(const SipMessage &response) {
    refreshRemoteTarget(response);
    // The 2xx may come from another branch than the early response, so its tag replaces the
    // earlier one.
    if (const auto to = response.to(); to && to->tag()) {
        m_remoteTag = std::string(*to->tag());
        m_remote = *to;
    }
    if (m_isCaller && response.hasHeader(HeaderId::RecordRoute)) {
        auto routes = response.recordRoutes();
        std::reverse(routes.begin(), routes.end());
        m_routeSet = std::move(routes);
    }
}

// Tags are seen from our side: for a request from the far end, localTag is its To tag and
// remoteTag its From tag.
bool Dialog::matches(std::string_view callId, std::string_view localTag, std::string_view remoteTag) const {
    return callId == m_callId && localTag == m_localTag && remoteTag == m_remoteTag;
}

} // namespace kivora::sip
