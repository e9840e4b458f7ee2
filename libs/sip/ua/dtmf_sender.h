#pragma once

#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/call_host.h"

#include <QChar>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace kivora::sip {

// The digits of one call, each an INFO of its own, one at a time in the order given: a digit goes
// once the one before it has its final answer, so no proxy can reorder them (RFC 6086 allows no new
// INFO before then). A digit may wait to go only a short while from when it was given, whether the
// connection is down or the digit before it is slow to be answered: sent later it may act on another
// menu of the far end. A digit that fails takes those behind it with it, so the far end never gets a
// sequence with a hole in it; the digit already out keeps its own answer.
class DtmfSender {
public:
    // Sends one digit's INFO; `onFinal` hears its final response, a locally made one included.
    using SendInfo =
        std::function<void(QChar digit, int durationMs, std::function<void(const SipMessage &response)> onFinal)>;

    DtmfSender(CallHost &host, SendInfo send);

    void add(QChar digit, int durationMs, DtmfOutcome onOutcome);
    // The connection is back: a waiting digit goes now.
    void connectionRestored();
    // The call is over: what still waits is not sent.
    void callEnded();

private:
    struct Digit {
        std::uint64_t serial = 0;
        QChar digit;
        int durationMs = 0;
        DtmfOutcome onOutcome;
        std::unique_ptr<CallTimer> waitOver; // runs from when it was given until it goes
    };

    void sendNext();
    // The digit's wait is over and it has not gone.
    void waitOver(std::uint64_t serial);
    void answered(const SipMessage &response);
    // The digit out is taken: heard, and the next one goes.
    void taken();
    // The digits from `first` on are not sent; they are out of the queue before anyone hears of it,
    // and heard in the order given: a listener may give the next digit at once.
    void fail(std::deque<Digit>::iterator first, const Result<> &failure);

    CallHost &host_;
    SendInfo send_;
    std::deque<Digit> queue_; // the first one is out while inFlight_
    std::uint64_t serial_ = 0;
    bool inFlight_ = false;
    bool ended_ = false;
};

} // namespace kivora::sip
