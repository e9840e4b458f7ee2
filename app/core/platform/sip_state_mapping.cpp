/*
 * Translates the SIP stack's call, transport and registration notifications into the published
 * status values. The functions keep no state of their own, so the caller passes in what the
 * notification lacks: the call's direction or the current connection status. For the two
 * connection functions an empty result means that the published status stays as it is.
 */
#include "core/platform/sip_state_mapping.h"

using kivora::sip::CallState;
using kivora::sip::RegistrationState;
using kivora::sip::TransportState;

namespace SipStateMapping {

UnifiedCallState callStateOf(CallState state, bool incoming) {
    switch (state) {
    case CallState::None:
    case CallState::Refer:
        return UnifiedCallState::none;
    case CallState::Stream:
    case CallState::Unmuted:
    case CallState::Muted:
    case CallState::Accepted:
    case CallState::Confirmed:
    case CallState::Unhold:
    case CallState::HoldFailed: // a refused hold leaves the call as it was
        return UnifiedCallState::active;
    case CallState::Connecting:
        return UnifiedCallState::connecting;
    case CallState::Progress:
        // An incoming call keeps ringing through Progress, while an outgoing one moves from
        // outgoingRinging to connecting.
        return incoming ? UnifiedCallState::incomingRinging : UnifiedCallState::connecting;
    case CallState::Failed:
        return UnifiedCallState::failed;
    case CallState::Ended:
        return UnifiedCallState::ended;
    case CallState::Hold:
    case CallState::UnholdFailed: // a refused resume leaves the call held
        return UnifiedCallState::onHold;
    case CallState::CallInitiation:
        // Every call starts so, also an incoming one, which is ringing here rather than outgoing.
        return incoming ? UnifiedCallState::incomingRinging : UnifiedCallState::outgoingRinging;
    }
    return UnifiedCallState::none;
}

std::optional<ConnectionChange> forTransport(TransportState state, SipConnectionStatus current) {
    switch (state) {
    case TransportState::Connecting:
        return ConnectionChange{SipConnectionStatus::connecting, std::nullopt};
    case TransportState::Disconnected:
        // Only a drop from connected counts as a loss. A second Disconnected then finds
        // connectionLost as the current status and gives disconnected, as does a drop while still
        // connecting.
        return ConnectionChange{current == SipConnectionStatus::connected ? SipConnectionStatus::connectionLost
                                                                          : SipConnectionStatus::disconnected,
                                std::nullopt};
    case TransportState::None:
    // An open transport is not yet a registered account; connected comes only from
    // forRegistration, on Registered.
    case TransportState::Connected:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ConnectionChange> forRegistration(const kivora::sip::RegistrationStateEvent &event) {
    switch (event.state) {
    case RegistrationState::Registered:
        return ConnectionChange{SipConnectionStatus::connected, std::nullopt};
    case RegistrationState::Unregistered:
        return ConnectionChange{SipConnectionStatus::disconnected, std::nullopt};
    case RegistrationState::RegistrationFailed:
        // An empty cause becomes no error at all, so a reader that finds a text set here never
        // gets a blank one.
        return ConnectionChange{SipConnectionStatus::failed,
                                event.cause.isEmpty() ? std::nullopt : std::optional<QString>(event.cause)};
    case RegistrationState::None:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace SipStateMapping
