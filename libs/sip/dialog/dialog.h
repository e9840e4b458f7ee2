#pragma once

#include "libs/sip/message/sip_message.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivora::sip {

// The state of one SIP dialog (RFC 3261 §12) and the requests sent within it.
class Dialog {
public:
    // We sent `request` (INVITE, REFER, ...) and `response` (1xx with a to-tag or 2xx) answered it.
    static std::optional<Dialog> asClient(const SipMessage &request, const SipMessage &response);
    // We answer `request` with `localTag`.
    static std::optional<Dialog> asServer(const SipMessage &request, const std::string &localTag);

    // A request within the dialog; takes the next local CSeq unless it is ACK or CANCEL.
    SipMessage createRequest(std::string_view method);
    // The ACK of a 2xx to the INVITE with CSeq `inviteCseq`.
    SipMessage createAck(std::uint32_t inviteCseq) const;

    // A request of ours went out again with a higher CSeq (after a digest challenge).
    void noteLocalCseq(std::uint32_t cseq) { m_localCseq = std::max(m_localCseq, cseq); }
    // Checks the CSeq of a request from the far end (it must grow) and records it.
    bool acceptRemoteCseq(std::uint32_t cseq);
    // A target refresh (re-INVITE, UPDATE or their 2xx) names a new remote Contact.
    void refreshRemoteTarget(const SipMessage &message);
    // Early dialogs learn their final route set and target from the 2xx.
    void confirmWith(const SipMessage &response);

    bool matches(std::string_view callId, std::string_view localTag, std::string_view remoteTag) const;

    const std::string &callId() const { return m_callId; }
    const std::string &localTag() const { return m_localTag; }
    const std::string &remoteTag() const { return m_remoteTag; }
    const NameAddress &localAddress() const { return m_local; }
    const NameAddress &remoteAddress() const { return m_remote; }
    const Uri &remoteTarget() const { return m_remoteTarget; }
    const std::vector<NameAddress> &routeSet() const { return m_routeSet; }
    std::uint32_t localCseq() const { return m_localCseq; }
    // From and To tags as they appear on requests of the dialog's creator (the caller).
    const std::string &fromTag() const { return m_isCaller ? m_localTag : m_remoteTag; }
    const std::string &toTag() const { return m_isCaller ? m_remoteTag : m_localTag; }

private:
    void applyRoute(SipMessage &request) const;

    std::string m_callId;
    std::string m_localTag;
    std::string m_remoteTag;
    NameAddress m_local;
    NameAddress m_remote;
    Uri m_remoteTarget;
    std::vector<NameAddress> m_routeSet;
    std::uint32_t m_localCseq = 0;
    std::optional<std::uint32_t> m_remoteCseq;
    bool m_isCaller = true;
};

} // namespace kivora::sip
