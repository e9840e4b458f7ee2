/*
 * Queues the digits of a call and lets one INFO out at a time. add(), connectionRestored(),
 * callEnded() and the handling of an answer all end in sendNext(), which decides from ended_,
 * inFlight_ and the connection whether the front digit goes. While inFlight_ is set the front
 * entry belongs to the INFO under way, so timeouts and the call's end touch what stands behind it.
 * Digits leave the queue before their callbacks run, which lets a callback add another.
 */
#include "libs/sip/ua/dtmf_sender.h"

#include "libs/sip/ua/call_session_internal.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace kivora::sip {

using call_detail::qs;

namespace {

// A local cause outranks the status number: a 503 made here because nothing was delivered becomes
// NoConnection, while a 503 with cause None becomes Refused.
Result<> outcomeOf(const SipMessage &response) {
    const int status = response.statusCode();
    if (status < 300)
        return {};
    // The status stays in the text for the log; callers choose their words by the kind.
    const QString text = QStringLiteral("%1 %2").arg(status).arg(qs(response.reasonPhrase()));
    switch (response.localCause()) {
    case LocalResponseCause::NotDelivered:
        return Failure(text, int(DtmfFailure::NoConnection));
    case LocalResponseCause::NoAnswer:
        return Failure(text, int(DtmfFailure::NoAnswer));
    case LocalResponseCause::None:
        break;
    }
    return Failure(text, int(DtmfFailure::Refused));
}

} // namespace

DtmfSender::DtmfSender(CallHost &host, SendInfo send) : host_(host), send_(std::move(send)) {}

void DtmfSender::add(QChar digit, int durationMs, DtmfOutcome onOutcome) {
    // The timer finds its digit by serial, because positions in the queue shift as digits in front
    // are sent or dropped.
    const std::uint64_t serial = ++serial_;
    // On the host's time, so that a test's clock drives it as it drives the call.
    auto waitOverTimer = host_.createTimer([this, serial] { waitOver(serial); });
    waitOverTimer->start(host_.settings().dtmfSendWait);
    queue_.push_back(Digit{serial, digit, durationMs, std::move(onOutcome), std::move(waitOverTimer)});
    sendNext();
}

void DtmfSender::connectionRestored() { sendNext(); }

void DtmfSender::callEnded() {
    ended_ = true;
    // The digit under way keeps its own answer; what waits behind it fails now.
    sendNext();
}

// After the call's end this also fails a digit given late, from within add() itself. fail() calls
// back here, which ends because the waiting digits are already out of the queue.
void DtmfSender::sendNext() {
    if (ended_) {
        const auto firstWaiting = inFlight_ ? std::next(queue_.begin()) : queue_.begin();
        if (firstWaiting != queue_.end())
            fail(firstWaiting, Failure(QStringLiteral("The call ended"), int(DtmfFailure::CallEnded)));
        return;
    }
    if (queue_.empty() || inFlight_ || !host_.isConnected())
        return;
    Digit &next = queue_.front();
    // The wait limits the time before sending, not the time to an answer. inFlight_ is set before
    // send_ so that an answer arriving inside that call can clear it for good.
    next.waitOver->stop();
    inFlight_ = true;
    send_(next.digit, next.durationMs, [this](const SipMessage &response) { answered(response); });
}

void DtmfSender::waitOver(std::uint64_t serial) {
    const auto firstWaiting = inFlight_ ? std::next(queue_.begin()) : queue_.begin();
    const auto digit =
        std::find_if(firstWaiting, queue_.end(), [serial](const Digit &d) { return d.serial == serial; });
    if (digit == queue_.end())
        return;
    const qint64 waitMs = host_.settings().dtmfSendWait.count();
    // What held it: the answer to the digit out, or the connection.
    if (inFlight_ && host_.isConnected())
        fail(digit, Failure(QStringLiteral("No final answer to the digit before it within %1 ms").arg(waitMs),
                            int(DtmfFailure::SlowAnswer)));
    else
        fail(digit, Failure(QStringLiteral("No connection to the SIP server within %1 ms").arg(waitMs),
                            int(DtmfFailure::NoConnection)));
}

void DtmfSender::answered(const SipMessage &response) {
    inFlight_ = false;
    const Result<> outcome = outcomeOf(response);
    if (outcome) {
        taken();
        return;
    }
    qCWarning(lcCall) << "DTMF INFO not taken:" << outcome.error();
    // With inFlight_ already cleared, the front is the refused digit, so it and those waiting
    // behind it get the same failure.
    if (!queue_.empty())
        fail(queue_.begin(), outcome);
}

void DtmfSender::taken() {
    if (queue_.empty())
        return;
    // The callback may call add(), which changes the queue and may already send the next digit;
    // the sendNext() after it then finds inFlight_ set and does nothing.
    Digit sent = std::move(queue_.front());
    queue_.pop_front();
    if (sent.onOutcome)
        sent.onOutcome(Result<>());
    sendNext();
}

void DtmfSender::fail(std::deque<Digit>::iterator first, const Result<> &failure) {
    std::vector<Digit> failed(std::make_move_iterator(first), std::make_move_iterator(queue_.end()));
    queue_.erase(first, queue_.end());
    for (const Digit &digit : failed) {
        if (digit.onOutcome)
            digit.onOutcome(failure);
    }
    sendNext();
}

} // namespace kivora::sip
