/*
 * Detects call starts and ends by comparing each state with the previous one, and discards or
 * hands over the single stored notice accordingly.
 */
#include "Features/dial_features/dial_panel/presentation/kept_notice.h"

#include <utility>

void KeptNotice::follow(const DialPanelState &state) {
    const bool live = state.callLive();
    const bool callStarted = live && !callLive_;
    const bool callEnded = callLive_ && !live;
    // Updated even with nothing kept, so the next comparison starts from the latest state.
    callLive_ = live;
    if (!notice_)
        return;
    if (callStarted || (callEnded && notice_->isAboutTheRunningCall()))
        notice_.reset();
}

std::optional<DialPanelNotice> KeptNotice::take() { return std::exchange(notice_, std::nullopt); }
