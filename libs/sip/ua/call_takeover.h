#pragma once

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent_listener.h"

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

private:
    CallPtr successor_;
};

} // namespace kivora::sip
