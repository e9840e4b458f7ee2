#pragma once

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <utility>

namespace kivora::sip {

// For a listener that follows one call (the agent's place): tells it when another call takes that
// place over (Call::takesOverFrom). The new call takes the place once it is answered; until then
// the tracked call keeps it, and a new call that fails first is nobody's. When the tracked call
// ends while its successor is still being set up, the successor takes the place at once, so that
// the end of the old call never ends the place or its stream.
class CallTakeover {
public:
    enum class Step {
        None,       // the event is not about a takeover: handle it as usual
        Pending,    // the successor is still being set up: ignore its event
        TookOver,   // the successor was answered: it is the tracked call from now on
        HandedOver, // the tracked call ended with its successor under way: the successor is tracked now
        Dropped,    // the successor failed before it was answered: ignore its event
    };

    // `tracked` is the listener's tracked call. On TookOver the listener tracks `call` from now on;
    // on HandedOver it tracks successor() and calls reset(). Either way the old call's later
    // events are late.
    Step see(const CallPtr &tracked, const CallPtr &call, const CallStateEvent &event);
    const CallPtr &successor() const { return successor_; }
    void reset() { successor_.reset(); }

    // see() for a listener with nothing more to do than move to the successor: `takeOver` runs with
    // the call that takes the place (at its answer, or at the tracked call's end). True when the
    // event is still to be handled as usual (it is not about a takeover, or it is the successor's
    // answer); false when it is a successor's event before it took the place, or the old call's end.
    template <typename TakeOver>
    bool follow(const CallPtr &tracked, const CallPtr &call, const CallStateEvent &event, TakeOver &&takeOver) {
        switch (see(tracked, call, event)) {
        case Step::Pending:
        case Step::Dropped:
            return false;
        case Step::HandedOver: {
            const CallPtr next = std::exchange(successor_, nullptr);
            takeOver(next);
            return false;
        }
        case Step::TookOver:
            takeOver(call);
            return true;
        case Step::None:
            return true;
        }
        return true;
    }

private:
    CallPtr successor_;
};

} // namespace kivora::sip
