/*
 * Matches call events against the tracked call and keeps the latest successor still being set up,
 * so that an event of either call shows whether the place moves.
 */
#include "libs/sip/ua/call_takeover.h"

namespace kivora::sip {

namespace {

bool isEnd(CallState state) { return state == CallState::Ended || state == CallState::Failed; }

} // namespace

CallTakeover::Step CallTakeover::see(const CallPtr &tracked, const CallPtr &call, const CallStateEvent &event) {
    if (!tracked || !call)
        return Step::None;
    if (call == tracked) {
        if (!isEnd(event.state) || !successor_ || successor_->isEnded())
            return Step::None;
        return Step::HandedOver;
    }
    if (call->takesOverFrom().isEmpty() || call->takesOverFrom() != tracked->id())
        return Step::None;
    // Another successor's failure leaves the remembered one in place, so the tracked call's end
    // can still hand over to it.
    if (isEnd(event.state)) {
        if (successor_ == call)
            successor_.reset();
        return Step::Dropped;
    }
    if (event.state == CallState::Accepted || event.state == CallState::Confirmed) {
        successor_.reset();
        return Step::TookOver;
    }
    successor_ = call;
    return Step::Pending;
}

} // namespace kivora::sip
