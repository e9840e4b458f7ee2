#include "libs/sip/ua/dtmf_sender.h"

#include "libs/sip/ua/call_session_internal.h"

#include <utility>
#include <vector>

namespace kivora::sip {

using call_detail::qs;

namespace {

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
    Digit added{digit, durationMs, std::move(onOutcome), {}};
    // A digit that goes to the front at once may wait the whole while; one behind others has been
    // waiting since it was given.
    if (!queue_.empty())
        added.waited.start();
    queue_.push_back(std::move(added));
    sendNext();
}

void DtmfSender::connectionRestored() { sendNext(); }

void DtmfSender::callEnded() {
    ended_ = true;
    if (connectionWait_)
        connectionWait_->stop();
    // The digit under way keeps its own answer; what waits behind it fails with it or after it.
    sendNext();
}

void DtmfSender::sendNext() {
    if (queue_.empty() || inFlight_)
        return;
    if (ended_) {
        settle(Failure(QStringLiteral("The call ended"), int(DtmfFailure::CallEnded)));
        return;
    }
    Digit &next = queue_.front();
    if (!host_.isConnected()) {
        const std::chrono::milliseconds left =
            host_.settings().dtmfConnectionWait -
            std::chrono::milliseconds(next.waited.isValid() ? next.waited.elapsed() : 0);
        if (left <= std::chrono::milliseconds::zero()) {
            connectionWaitOver();
            return;
        }
        if (!connectionWait_)
            connectionWait_ = host_.createTimer([this] {
                if (host_.isConnected())
                    sendNext();
                else
                    connectionWaitOver();
            });
        // Already waiting: digits given meanwhile do not make the first one wait longer.
        if (!connectionWait_->isActive())
            connectionWait_->start(left);
        return;
    }
    if (connectionWait_)
        connectionWait_->stop();
    inFlight_ = true;
    send_(next.digit, next.durationMs, [this](const SipMessage &response) { answered(response); });
}

void DtmfSender::connectionWaitOver() {
    settle(Failure(
        QStringLiteral("No connection to the SIP server within %1 ms").arg(host_.settings().dtmfConnectionWait.count()),
        int(DtmfFailure::NoConnection)));
}

void DtmfSender::answered(const SipMessage &response) {
    inFlight_ = false;
    const Result<> outcome = outcomeOf(response);
    if (!outcome)
        qCWarning(lcCall) << "DTMF INFO not taken:" << outcome.error();
    settle(outcome);
}

void DtmfSender::settle(const Result<> &outcome) {
    if (queue_.empty())
        return;
    // Out of the queue before anyone hears of it, and heard in the order given; a listener may give
    // the next digit at once.
    std::vector<Digit> settled;
    if (outcome) {
        settled.push_back(std::move(queue_.front()));
        queue_.pop_front();
    } else {
        settled.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        if (connectionWait_)
            connectionWait_->stop();
    }
    for (const Digit &digit : settled) {
        if (digit.onOutcome)
            digit.onOutcome(outcome);
    }
    sendNext();
}

} // namespace kivora::sip
