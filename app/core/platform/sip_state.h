#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// Registration and transport status of the agent's SIP account.
enum class SipConnectionStatus { disconnected, connecting, connected, failed, connectionLost };

// The one current call, the same whichever SIP service publishes it.
enum class UnifiedCallState { none, incomingRinging, outgoingRinging, connecting, active, onHold, ended, failed };

enum class CallDirection { none, incoming, outgoing };

// "SipConnectionStatus.connected", "UnifiedCallState.active", "CallDirection.incoming".
QString toText(SipConnectionStatus status);
QString toText(UnifiedCallState state);
QString toText(CallDirection direction);
// The value names alone ("connected", "active", "incoming").
QString nameOf(SipConnectionStatus status);
QString nameOf(UnifiedCallState state);
QString nameOf(CallDirection direction);

// A call that is ringing, being set up or running.
bool isActive(UnifiedCallState state);

// One snapshot of connection and call status. The error text is the cause of the last failed
// connection change; it does not take part in equality.
struct SipState {
    SipConnectionStatus connectionStatus = SipConnectionStatus::disconnected;
    UnifiedCallState callState = UnifiedCallState::none;
    CallDirection callDirection = CallDirection::none;
    std::optional<QString> errorMessage;

    // Each copy starts without error text: a change keeps an error only when it gives one again.
    SipState withConnectionStatus(SipConnectionStatus status, std::optional<QString> error = std::nullopt) const;
    SipState withCallState(UnifiedCallState state, std::optional<CallDirection> direction = std::nullopt) const;

    bool operator==(const SipState &other) const {
        return connectionStatus == other.connectionStatus && callState == other.callState &&
               callDirection == other.callDirection;
    }

    // "SipState(connection: SipConnectionStatus.connected, call: …, direction: …)"
    QString toString() const;
};

size_t qHash(const SipState &state, size_t seed = 0) noexcept;
