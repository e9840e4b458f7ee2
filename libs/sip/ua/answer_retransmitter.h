#pragma once

#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call_host.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kivora::sip {

// Our 2xx to an INVITE, sent again until its ACK arrives (RFC 3261 13.3.1.4): after T1, then at
// doubling intervals capped at T2. Without an ACK after 64*T1 it gives up and says so.
class AnswerRetransmitter {
public:
    using Send = std::function<void(const SipMessage &ok)>;

    // `onGiveUp` is called last, so it may destroy this object.
    AnswerRetransmitter(const CallTimerFactory &makeTimer, Send send, std::function<void()> onGiveUp);

    // `ok` has already been sent once; `cseq` is the INVITE's.
    void start(SipMessage ok, std::uint32_t cseq, std::chrono::milliseconds t1);
    // An ACK with `cseq` arrived: true when it is the one awaited, which ends the retransmission.
    bool acknowledge(std::uint32_t cseq);
    void stop();
    bool isWaiting() const { return ok_.has_value(); }

private:
    void retransmit();
    void giveUp();

    Send send_;
    std::function<void()> onGiveUp_;
    std::unique_ptr<CallTimer> retransmitTimer_;
    std::unique_ptr<CallTimer> deadline_;
    std::optional<SipMessage> ok_;
    std::uint32_t cseq_ = 0;
    std::chrono::milliseconds interval_{0};
};

} // namespace kivora::sip
