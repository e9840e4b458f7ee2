#pragma once

#include "libs/sip/transport/websocket_transport.h"

#include <QString>

namespace kivora::sip {

// The fourteen states a call reports to listeners. Every new call reports CALL_INITIATION first.
enum class CallState {
    None,
    Stream, // media of the call is set up
    Unmuted,
    Muted,
    Connecting, // outgoing INVITE sent / incoming call being answered
    Progress,   // 1xx received (outgoing) or 180 sent (incoming)
    Failed,     // never established: rejected, cancelled, timed out, transport lost
    Ended,      // established and then ended (BYE either way)
    Accepted,   // 2xx sent or received, not yet acknowledged
    Confirmed,  // ACK sent or received: the call is up
    Refer,      // the far end asked us to transfer this call (an incoming REFER)
    Hold,       // on hold: ours once the far end took our re-INVITE (originator Local), or the far end's
    Unhold,     // the same for a resume
    CallInitiation,
    // Our hold or resume was not taken (the far end refused the re-INVITE, or no offer could be
    // made): statusCode and cause say why, and the call stays as it was.
    HoldFailed,
    UnholdFailed,
};

// "CONFIRMED", "CALL_INITIATION", …
QString callStateName(CallState state);

enum class CallDirection { Incoming, Outgoing };
QString callDirectionName(CallDirection direction); // "incoming" / "outgoing"

enum class Originator { Local, Remote, System };

enum class RegistrationState { None, Registered, Unregistered, RegistrationFailed };
QString registrationStateName(RegistrationState state);

// What made a call fail or end on this side, for listeners that act on the cause rather than on
// its words.
enum class CallFailureKind {
    None,             // no failure here: the far end's answer, a hang-up, or no failure at all
    ServerSilent,     // a request of the call got no answer in time
    NoConnection,     // a request of the call could not be sent, or the connection went
    NoNetworkAddress, // the call's audio found no network address to offer
    Media,            // another failure of the call's media
};

struct CallStateEvent {
    CallState state = CallState::None;
    Originator originator = Originator::System;
    int statusCode = 0; // the SIP status behind PROGRESS, FAILED or ENDED, when there is one
    QString cause;      // e.g. "Busy Here", "Canceled", "Connection lost"; for REFER the Refer-To value
    CallFailureKind failureKind = CallFailureKind::None; // for FAILED and ENDED
};

struct TransportStateEvent {
    TransportState state = TransportState::None;
    QString cause; // why it went down; empty otherwise
};

struct RegistrationStateEvent {
    RegistrationState state = RegistrationState::None;
    int statusCode = 0;
    QString cause; // for REGISTRATION_FAILED: e.g. "403 Forbidden", "Request Timeout"
};

// A NOTIFY received in a call's dialog (for example REFER progress with message/sipfrag).
struct NotifyEvent {
    QString event;
    QString contentType;
    QByteArray body;
};

// An INFO received in a call; `dtmfDigit` is set for application/dtmf-relay.
struct InfoEvent {
    QString contentType;
    QByteArray body;
    QChar dtmfDigit;
};

// A re-INVITE from the far end, reported after it has been answered.
struct ReinviteEvent {
    bool remoteHold = false; // the far end put us on hold (sendonly/inactive offer)
    QString sdp;
};

} // namespace kivora::sip
