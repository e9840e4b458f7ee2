#pragma once

#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/call_host.h"

#include <QChar>
#include <QElapsedTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace kivora::sip {

// The digits of one call, each an INFO of its own, one at a time in the order given: a digit goes
// once the one before it has its final answer, so no proxy can reorder them. While the connection is
// down a digit waits for it, but only for a short while from when it was given: sent later it may
// act on another menu of the far end. A digit that fails takes those behind it with it, so the far
// end never gets a sequence with a hole in it.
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
        QChar digit;
        int durationMs = 0;
        DtmfOutcome onOutcome;
        QElapsedTimer waited; // since it was given behind others; not started for one given first
    };

    void sendNext();
    // The first digit waited for the connection as long as it may.
    void connectionWaitOver();
    void answered(const SipMessage &response);
    // The first digit's outcome; a failure is the outcome of every digit behind it too.
    void settle(const Result<> &outcome);

    CallHost &host_;
    SendInfo send_;
    std::deque<Digit> queue_; // the first one is out, or waits for the connection
    bool inFlight_ = false;
    bool ended_ = false;
    std::unique_ptr<CallTimer> connectionWait_;
};

} // namespace kivora::sip
