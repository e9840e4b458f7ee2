#include "Features/dial_features/dial_panel/presentation/kept_notice.h"

#include <utility>

namespace {

// Bars whose words hold only while the call they came with is up.
bool isAboutTheRunningCall(DialPanelNoticeKind kind) {
    switch (kind) {
    case DialPanelNoticeKind::answerFailed:
    case DialPanelNoticeKind::noStreamWhileAnswering:
    case DialPanelNoticeKind::holdFailed:
    case DialPanelNoticeKind::resumeFailed:
    case DialPanelNoticeKind::transferFailed:
    case DialPanelNoticeKind::noCallToTransfer:
    case DialPanelNoticeKind::finishCurrentCall:
    case DialPanelNoticeKind::spyBusy:
        return true;
    default:
        return false;
    }
}

} // namespace

void KeptNotice::follow(const DialPanelState &state) {
    const bool live = state.callLive();
    const bool callStarted = live && !callLive_;
    const bool callEnded = callLive_ && !live;
    callLive_ = live;
    if (!notice_)
        return;
    if (callStarted || (callEnded && isAboutTheRunningCall(notice_->kind)))
        notice_.reset();
}

std::optional<DialPanelNotice> KeptNotice::take() { return std::exchange(notice_, std::nullopt); }
