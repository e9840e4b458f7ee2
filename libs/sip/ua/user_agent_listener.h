#pragma once

#include "libs/sip/ua/call_state.h"

#include <memory>

namespace kivora::sip {

class Call;
using CallPtr = std::shared_ptr<Call>;

// Receives everything a UserAgent reports, on the Qt main thread. Override what you need; the
// rest do nothing. Listeners may add or remove listeners, and act on calls, from a callback.
class UserAgentListener {
public:
    virtual ~UserAgentListener() = default;
    virtual void transportStateChanged(const TransportStateEvent &) {}
    virtual void registrationStateChanged(const RegistrationStateEvent &) {}
    virtual void callStateChanged(const CallPtr &, const CallStateEvent &) {}
    virtual void onNewReinvite(const CallPtr &, const ReinviteEvent &) {}
    virtual void onNewNotify(const CallPtr &, const NotifyEvent &) {}
    virtual void onNewInfo(const CallPtr &, const InfoEvent &) {}
};

} // namespace kivora::sip
