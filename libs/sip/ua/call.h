#pragma once

#include "libs/base/result.h"
#include "libs/sip/ua/call_state.h"
#include "libs/sip/ua/media_session.h"
#include "libs/sip/ua/refer_request.h"

#include <QString>

#include <functional>
#include <memory>

namespace kivora::sip {

// Why a digit did not reach the far end: the failure kind of its outcome.
enum class DtmfFailure {
    NoConnection = 1, // the connection to the server was down, or went while the digit was under way
    NoAnswer,         // no final answer in time
    Refused,          // the far end (or a server on the way) answered it with a failure
    CallEnded,        // the call ended before it could go
    SlowAnswer,       // the digit before it was still unanswered when its own wait was over
};
// Whether a digit was taken: a 2xx, or the failure (kind DtmfFailure) with the status in its text.
using DtmfOutcome = std::function<void(const Result<> &outcome)>;

// One call of the UserAgent. Listeners receive it with every state change; holding the
// shared pointer keeps the object alive after the call ended (actions then do nothing and
// return false). All actions run on the Qt main thread and report their outcome through
// callStateChanged; a false return means the action is not possible in the current state.
class Call {
public:
    virtual ~Call() = default;

    // The Call-ID followed by the From tag: unique per call. rawCallId() strips the tag.
    virtual QString id() const = 0;
    virtual QString callId() const = 0;
    // Tags as written in the dialog's From and To (the caller's tag is the From tag).
    virtual QString fromTag() const = 0;
    virtual QString toTag() const = 0;
    virtual QString localTag() const = 0;
    virtual QString remoteTag() const = 0;

    virtual CallDirection direction() const = 0;
    virtual CallState state() const = 0;
    // "CallState.CONFIRMED"
    virtual QString stateText() const = 0;
    // User part of the far end's URI ("1002"); empty when unknown.
    virtual QString remoteIdentity() const = 0;
    virtual QString remoteDisplayName() const = 0;
    virtual QString remoteUri() const = 0;
    virtual bool isEstablished() const = 0; // CONFIRMED and not ended
    virtual bool isEnded() const = 0;       // ENDED or FAILED
    virtual bool isOnHold() const = 0;      // we put it on hold
    virtual bool isRemoteHold() const = 0;  // the far end put us on hold
    virtual bool isMuted() const = 0;
    // Why the call failed or ended, e.g. "Busy Here"; empty while it runs.
    virtual QString endCause() const = 0;
    // The id() of the call whose place this one takes: the call an INVITE with Replaces replaces,
    // or the call whose REFER made this one. It carries that call's stream and mute on; empty for
    // any other call. Set before the first event.
    virtual QString takesOverFrom() const { return {}; }

    // Answers a ringing incoming call with the given local stream.
    virtual bool answer(std::shared_ptr<LocalMediaStream> localStream) = 0;
    // Ends the call however far it got: rejects a ringing incoming call with `statusCode`
    // (486, 603; 0 means 480 Temporarily Unavailable), cancels an outgoing one that is not
    // answered yet, sends BYE on an established one.
    virtual bool hangup(int statusCode = 0) = 0;
    // Re-INVITE with a sendonly offer (inactive when the far end holds us too) / sendrecv. The
    // outcome comes as an event: HOLD / UNHOLD (originator Local) once the far end took it, or
    // HOLD_FAILED / UNHOLD_FAILED with the status and reason that refused it; false: not sent.
    virtual bool hold() = 0;
    virtual bool unhold() = 0;
    // Local microphone mute; reports MUTED / UNMUTED.
    virtual bool mute() = 0;
    virtual bool unmute() = 0;
    // One digit 0-9, *, #, A-D by INFO application/dtmf-relay; only on an established call. Digits
    // go one at a time in the order given; one that cannot go within UaSettings::dtmfSendWait from
    // now (the connection is down, or the digit before it is still unanswered) is not sent. `onOutcome`
    // hears once whether the far end took it; a digit that fails takes those still behind it with it,
    // and may be heard before the answer to the digit out before it. false: not possible now, no outcome.
    virtual bool sendDtmf(QChar digit, int durationMs = 100, DtmfOutcome onOutcome = {}) = 0;

    // Blind transfer: REFER to `target` (a number or SIP URI) with Referred-By. When the far
    // end reports the transfer succeeded the call is ended. Null when not possible now.
    virtual std::shared_ptr<ReferRequest> refer(const QString &target) = 0;
    // Attended transfer: REFER in this call's dialog to the far end of `consultation`, with
    // its dialog as Replaces in Refer-To. Ends this call when it succeeds.
    virtual std::shared_ptr<ReferRequest> attendedRefer(const Call &consultation) = 0;

    // Rewrites every local SDP of this call, offers and answers alike (re-offers too), after the
    // media side made it and before it is sent. Set it before answering; none: sent as made.
    using LocalSdpModifier = std::function<QString(const QString &sdp, bool isOffer)>;
    virtual void setLocalSdpModifier(LocalSdpModifier modifier) { static_cast<void>(modifier); }
};

} // namespace kivora::sip
