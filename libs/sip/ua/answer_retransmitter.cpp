/*
 * Repeats a stored answer on one timer while a second limits the whole wait. ok_ is set exactly
 * while an ACK is awaited, and clearing it disarms both acknowledge() and retransmit().
 */
#include "libs/sip/ua/answer_retransmitter.h"

#include <algorithm>

namespace kivora::sip {

namespace {

constexpr std::chrono::milliseconds answerTimerT2{4000};

} // namespace

AnswerRetransmitter::AnswerRetransmitter(const CallTimerFactory &makeTimer, Send send, std::function<void()> onGiveUp)
    : send_(std::move(send)), onGiveUp_(std::move(onGiveUp)), retransmitTimer_(makeTimer([this] { retransmit(); })),
      deadline_(makeTimer([this] { giveUp(); })) {}

void AnswerRetransmitter::start(SipMessage ok, std::uint32_t cseq, std::chrono::milliseconds t1) {
    ok_ = std::move(ok);
    cseq_ = cseq;
    interval_ = t1;
    retransmitTimer_->start(interval_);
    // With T1 at 500 ms this is 32 s.
    deadline_->start(t1 * 64);
}

bool AnswerRetransmitter::acknowledge(std::uint32_t cseq) {
    if (!ok_ || cseq != cseq_)
        return false;
    stop();
    return true;
}

void AnswerRetransmitter::stop() {
    ok_.reset();
    retransmitTimer_->stop();
    deadline_->stop();
}

void AnswerRetransmitter::retransmit() {
    if (!ok_)
        return;
    send_(*ok_);
    // From 500 ms the waits are 500, 1000, 2000, 4000 and then 4000 each time.
    interval_ = std::min(interval_ * 2, answerTimerT2);
    retransmitTimer_->start(interval_);
}

void AnswerRetransmitter::giveUp() {
    stop();
    // The owner usually ends the call here, and with it this object.
    const auto onGiveUp = onGiveUp_;
    // Calling the local copy keeps the callable alive even when the call destroys the member.
    onGiveUp();
}

} // namespace kivora::sip
