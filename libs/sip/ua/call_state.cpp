/*
 * Turns call states, call directions and registration states into fixed text names. The functions
 * keep no state and depend only on their argument.
 */
#include "libs/sip/ua/call_state.h"

namespace kivora::sip {

// The switch has no default, so a compiler that checks enum switches can point out a state added
// without a name here.
QString callStateName(CallState state) {
    switch (state) {
    case CallState::None:
        return QStringLiteral("NONE");
    case CallState::Stream:
        return QStringLiteral("STREAM");
    case CallState::Unmuted:
        return QStringLiteral("UNMUTED");
    case CallState::Muted:
        return QStringLiteral("MUTED");
    case CallState::Connecting:
        return QStringLiteral("CONNECTING");
    case CallState::Progress:
        return QStringLiteral("PROGRESS");
    case CallState::Failed:
        return QStringLiteral("FAILED");
    case CallState::Ended:
        return QStringLiteral("ENDED");
    case CallState::Accepted:
        return QStringLiteral("ACCEPTED");
    case CallState::Confirmed:
        return QStringLiteral("CONFIRMED");
    case CallState::Refer:
        return QStringLiteral("REFER");
    case CallState::Hold:
        return QStringLiteral("HOLD");
    case CallState::Unhold:
        return QStringLiteral("UNHOLD");
    case CallState::CallInitiation:
        return QStringLiteral("CALL_INITIATION");
    case CallState::HoldFailed:
        return QStringLiteral("HOLD_FAILED");
    case CallState::UnholdFailed:
        return QStringLiteral("UNHOLD_FAILED");
    }
    // Reached only by a value outside the cases above, such as an integer cast to the enum; the
    // result is a null QString.
    return {};
}

// Only Incoming is tested, so whatever else is passed reads as outgoing.
QString callDirectionName(CallDirection direction) {
    return direction == CallDirection::Incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing");
}

// Works like callStateName: one fixed name per case, and a null QString for a value that matches
// none.
QString registrationStateName(RegistrationState state) {
    switch (state) {
    case RegistrationState::None:
        return QStringLiteral("NONE");
    case RegistrationState::Registered:
        return QStringLiteral("REGISTERED");
    case RegistrationState::Unregistered:
        return QStringLiteral("UNREGISTERED");
    case RegistrationState::RegistrationFailed:
        return QStringLiteral("REGISTRATION_FAILED");
    }
    return {};
}

} // namespace kivora::sip
