#pragma once

#include "core/platform/sip_state.h"

#include "libs/sip/ua/call_state.h"

#include <optional>

// How the SIP stack's notifications translate into the published SipState.
namespace SipStateMapping {

UnifiedCallState callStateOf(kivora::sip::CallState state, bool incoming);

struct ConnectionChange {
    SipConnectionStatus status;
    std::optional<QString> error;
};

// Nothing when the notification does not change the connection status.
std::optional<ConnectionChange> forTransport(kivora::sip::TransportState state, SipConnectionStatus current);
std::optional<ConnectionChange> forRegistration(const kivora::sip::RegistrationStateEvent &event);

} // namespace SipStateMapping
