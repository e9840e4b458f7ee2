/*
 * Names the status enums as text, sorts call states into running and not running, and derives each
 * new SipState from an earlier one. The text functions build on each other: toString uses toText,
 * which uses nameOf, so changing a name changes all three outputs. The two with functions are
 * const and edit a copy, so a snapshot already handed out stays as it was.
 */
#include "core/platform/sip_state.h"

QString nameOf(SipConnectionStatus status) {
    switch (status) {
    case SipConnectionStatus::disconnected:
        return QStringLiteral("disconnected");
    case SipConnectionStatus::connecting:
        return QStringLiteral("connecting");
    case SipConnectionStatus::connected:
        return QStringLiteral("connected");
    case SipConnectionStatus::failed:
        return QStringLiteral("failed");
    case SipConnectionStatus::connectionLost:
        return QStringLiteral("connectionLost");
    }
    // Reached only by a value outside the enumerators, which gives a null QString. Without a
    // default case, a compiler can warn when a new enumerator has no name here.
    return {};
}

QString nameOf(UnifiedCallState state) {
    switch (state) {
    case UnifiedCallState::none:
        return QStringLiteral("none");
    case UnifiedCallState::incomingRinging:
        return QStringLiteral("incomingRinging");
    case UnifiedCallState::outgoingRinging:
        return QStringLiteral("outgoingRinging");
    case UnifiedCallState::connecting:
        return QStringLiteral("connecting");
    case UnifiedCallState::active:
        return QStringLiteral("active");
    case UnifiedCallState::onHold:
        return QStringLiteral("onHold");
    case UnifiedCallState::ended:
        return QStringLiteral("ended");
    case UnifiedCallState::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString nameOf(CallDirection direction) {
    switch (direction) {
    case CallDirection::none:
        return QStringLiteral("none");
    case CallDirection::incoming:
        return QStringLiteral("incoming");
    case CallDirection::outgoing:
        return QStringLiteral("outgoing");
    }
    return {};
}

QString toText(SipConnectionStatus status) { return QStringLiteral("SipConnectionStatus.") + nameOf(status); }
QString toText(UnifiedCallState state) { return QStringLiteral("UnifiedCallState.") + nameOf(state); }
QString toText(CallDirection direction) { return QStringLiteral("CallDirection.") + nameOf(direction); }

// A failed call is not active here, whereas SipStateManager::hasActiveCall() still counts it, so
// the two checks are not interchangeable.
bool isActive(UnifiedCallState state) {
    switch (state) {
    case UnifiedCallState::active:
    case UnifiedCallState::onHold:
    case UnifiedCallState::incomingRinging:
    case UnifiedCallState::outgoingRinging:
    case UnifiedCallState::connecting:
        return true;
    case UnifiedCallState::none:
    case UnifiedCallState::ended:
    case UnifiedCallState::failed:
        return false;
    }
    return false;
}

SipState SipState::withConnectionStatus(SipConnectionStatus status, std::optional<QString> error) const {
    SipState next = *this;
    next.connectionStatus = status;
    // Assigned even when absent, so moving from failed with a text to connecting drops that text.
    next.errorMessage = std::move(error);
    return next;
}

SipState SipState::withCallState(UnifiedCallState state, std::optional<CallDirection> direction) const {
    SipState next = *this;
    next.callState = state;
    // An incoming call that ends without a direction given stays incoming; clearing it takes an
    // explicit CallDirection::none.
    if (direction)
        next.callDirection = *direction;
    // This also drops the text of a failed connection, although connectionStatus itself stays
    // failed.
    next.errorMessage.reset();
    return next;
}

QString SipState::toString() const {
    return QStringLiteral("SipState(connection: ") + toText(connectionStatus) + QStringLiteral(", call: ") +
           toText(callState) + QStringLiteral(", direction: ") + toText(callDirection) + QLatin1Char(')');
}

// Leaves out errorMessage because equality ignores it, and equal states must hash alike.
size_t qHash(const SipState &state, size_t seed) noexcept {
    return (::qHash(static_cast<int>(state.connectionStatus), seed) ^ ::qHash(static_cast<int>(state.callState), seed) ^
            ::qHash(static_cast<int>(state.callDirection), seed));
}
