/*
 * Pure rules that turn the call's state and the opener's hints into what the call screen shows.
 * effectiveCallState and effectiveDirection come first; their results have the form the button-set
 * and status-line rules take: one state, and a direction in upper case. The last functions word a
 * refused hold, map the transfer page's result to a message and shorten a peer's identity. Nothing
 * here keeps state, so the same input gives the same output.
 */
#include "Features/dial_features/call_feature/logic/call_screen_rules.h"

using kivora::sip::CallState;

namespace call_screen {

// Three tiers, the first match wins. Ended, failed, confirmed, accepted and hold come from the
// model and beat any hint, so a stale "INCOMING_RINGING" cannot hide a call that is up. Then the
// hints are asked, and last the model's remaining statuses. Accepted is folded into Confirmed
// here. Example: status none with the hint "HOLD" gives Hold, but status ended with the same hint
// gives Ended.
CallState effectiveCallState(const CallStateModel &model, const CallScreenHints &hints) {
    switch (model.status) {
    case CallStatus::ended:
        return CallState::Ended;
    case CallStatus::failed:
        return CallState::Failed;
    case CallStatus::confirmed:
    case CallStatus::accepted:
        return CallState::Confirmed;
    case CallStatus::hold:
        return CallState::Hold;
    default:
        break;
    }
    if (hints.callState) {
        if (*hints.callState == u"CONFIRMED")
            return CallState::Confirmed;
        if (*hints.callState == u"HOLD")
            return CallState::Hold;
        if (*hints.callState == u"INCOMING_RINGING")
            return CallState::Progress;
        if (*hints.callState == u"OUTGOING_CONNECTING")
            return CallState::Connecting;
    }
    // The direction hints count only while the model has nothing newer. An outgoing call already
    // at progress matches neither line and, without isActiveCall, reaches the switch below as
    // Progress, so it reads "Ringing..." and not "Connecting...".
    if (hints.isIncomingCall && (model.status == CallStatus::none || model.status == CallStatus::progress))
        return CallState::Progress;
    if (hints.isOutgoingCall && (model.status == CallStatus::none || model.status == CallStatus::connecting))
        return CallState::Connecting;
    if (hints.isActiveCall)
        return CallState::Confirmed;
    switch (model.status) {
    case CallStatus::connecting:
        return CallState::Connecting;
    case CallStatus::progress:
        return CallState::Progress;
    case CallStatus::unhold:
        return CallState::Unhold;
    case CallStatus::muted:
        return CallState::Muted;
    case CallStatus::unmuted:
        return CallState::Unmuted;
    case CallStatus::callInitiation:
        return CallState::CallInitiation;
    case CallStatus::refer:
        return CallState::Refer;
    default:
        return CallState::None;
    }
}

// The model holds lower case ("incoming"), while the rules below compare with upper case, hence
// toUpper. Hints are used only when the model's direction is empty or "UNKNOWN".
QString effectiveDirection(const CallStateModel &model, const CallScreenHints &hints) {
    const QString d = model.direction.toUpper();
    if (!d.isEmpty() && d != u"UNKNOWN")
        return d;
    if (hints.isIncomingCall)
        return QStringLiteral("INCOMING");
    if (hints.isOutgoingCall)
        return QStringLiteral("OUTGOING");
    // An active call with no direction at all counts as outgoing; one whose direction is
    // explicitly "UNKNOWN" stays unknown.
    if (hints.isActiveCall)
        return d.isEmpty() ? QStringLiteral("OUTGOING") : QStringLiteral("UNKNOWN");
    return QStringLiteral("UNKNOWN");
}

bool isCallActive(const CallStateModel &model, const CallScreenHints &hints) {
    return model.status == CallStatus::confirmed || model.status == CallStatus::accepted ||
           model.status == CallStatus::hold || hints.isActiveCall;
}

namespace {

// Stream belongs here although effectiveCallState does not return it: the button rules take any
// CallState.
bool isSettingUp(CallState state) {
    return state == CallState::CallInitiation || state == CallState::Progress || state == CallState::Connecting ||
           state == CallState::Stream;
}

} // namespace

// The direction blocks settle only what depends on direction, mainly the setup states. Whatever
// they leave open falls to the switch: an incoming call on Hold, or an outgoing one at Accepted,
// gets the in-call buttons there. The default treats each direction other than "INCOMING" as
// outgoing, "UNKNOWN" included.
ButtonSet mobileButtonSet(CallState state, const QString &direction) {
    if (direction == u"INCOMING") {
        if (isSettingUp(state))
            return ButtonSet::incoming;
        if (state == CallState::Accepted || state == CallState::Confirmed)
            return ButtonSet::inCall;
    } else if (direction == u"OUTGOING") {
        if (isSettingUp(state))
            return ButtonSet::outgoing;
        if (state == CallState::Confirmed)
            return ButtonSet::inCall;
    }
    switch (state) {
    case CallState::Unmuted:
    case CallState::Muted:
    case CallState::Accepted:
    case CallState::Confirmed:
    case CallState::Hold:
    case CallState::Unhold:
        return ButtonSet::inCall;
    case CallState::Failed:
    case CallState::Ended:
        return ButtonSet::ended;
    default:
        return direction == u"INCOMING" ? ButtonSet::incoming : ButtonSet::outgoing;
    }
}

// Unlike the mobile rule this one does not return ButtonSet::ended: Ended and Failed keep the
// in-call set, as does a setup state with direction "UNKNOWN".
ButtonSet desktopButtonSet(CallState state, const QString &direction) {
    if (direction == u"INCOMING" && isSettingUp(state))
        return ButtonSet::incoming;
    if (direction == u"OUTGOING" && isSettingUp(state))
        return ButtonSet::outgoing;
    return ButtonSet::inCall;
}

// The hold flag is tested before the state, so "On hold" wins whatever the state is. An empty
// result is meaningful: the caller shows the running duration instead.
QString statusLine(CallState state, const QString &direction, bool hold, const QString &durationAtBuild) {
    const bool incoming = direction == u"INCOMING";
    if (hold)
        return QStringLiteral("On hold");
    switch (state) {
    case CallState::Ended:
    case CallState::Failed:
        return QStringLiteral("Call ended");
    case CallState::Progress:
        return incoming ? QStringLiteral("Incoming call...") : QStringLiteral("Ringing...");
    case CallState::Connecting:
        return incoming ? QStringLiteral("Incoming call...") : QStringLiteral("Connecting...");
    case CallState::Confirmed:
    case CallState::Accepted:
    case CallState::Unhold:
        return {};
    default:
        // For states that say nothing about progress, such as None or Muted, the duration decides.
        // "00:07" means the timer has run, so the duration is shown; "00:00" counts as not yet
        // connected and gives the calling text.
        if (durationAtBuild != u"00:00")
            return {};
        return incoming ? QStringLiteral("Incoming call...") : QStringLiteral("Calling...");
    }
}

QString holdRefusalText(const CallHoldRefusal &refusal, const QString &reason) {
    // What the refusal means for the customer, as the dial panel says it.
    return refusal.resume
               ? QStringLiteral("Resume failed: ") + reason + QStringLiteral(". The customer is still on hold.")
               : QStringLiteral("Hold failed: ") + reason + QStringLiteral(". The customer still hears you.");
}

// Takes the strings AttendedTransferScreen closes with, so both sides must keep the same spelling.
// The values are message, success, leave. A failed transfer leaves the call screen on mobile only;
// a cancelled one stays, since the original call goes on. An unknown result gives an empty
// message, so no bar is shown and the screen stays.
TransferOutcome attendedTransferOutcome(const QString &result, bool desktopLayout) {
    if (result == u"completed")
        return {QStringLiteral("Transfer completed"), true, true};
    if (result == u"failed")
        return {QStringLiteral("Transfer failed"), false, !desktopLayout};
    if (result == u"cancelled")
        return {QStringLiteral("Call resumed"), true, false};
    if (result == u"error")
        return {QStringLiteral("Error during transfer"), false, false};
    return {};
}

// Example: "Ann" <sip:100@host> gives Ann. <sip:100@host> has no display part, so the text between
// the brackets is used and ends as 100.
std::optional<QString> cleanPeerLabel(const QString &raw) {
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype open = text.indexOf(u'<');
    // Searching from the opening bracket on ignores a ">" that stands before it.
    const qsizetype close = open >= 0 ? text.indexOf(u'>', open) : -1;
    if (open >= 0 && close > open) {
        const QString display = text.left(open).remove(u'"').trimmed();
        if (!display.isEmpty())
            return display;
        text = text.mid(open + 1, close - open - 1).trimmed();
    }
    // Both prefixes are four characters long, which is why mid(4) serves either.
    if (text.startsWith(QStringLiteral("sip:"), Qt::CaseInsensitive) ||
        text.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
        text = text.mid(4);
    // section returns the whole text when there is no "@", so a bare number passes through
    // unchanged.
    text = text.section(u'@', 0, 0).remove(u'"').trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace call_screen
