/*
 * Maps the call state to one view by testing conditions in order of priority; the first match
 * wins, so moving a check can change the screen for states that meet several.
 */
#include "Features/dial_features/dial_panel/presentation/dial_panel_view_choice.h"

DialPanelViewKind chooseDialPanelView(const DialPanelState &state) {
    if (state.isSpyMode)
        return DialPanelViewKind::listenIn;
    if (state.isAttendedTransferActive && state.attendedTransferTarget)
        return DialPanelViewKind::attendedTransfer;
    // Ranks above the ringing test, so an accepted call leaves the incoming-call view even if
    // isRinging is still set.
    if (state.hasUserAcceptedCall)
        return DialPanelViewKind::inCall;
    // A ringing call that is muted or on hold misses this; with isInCall and isConnecting both
    // false it ends at the dial view.
    if (state.callDirection == QStringLiteral("incoming") && state.isRinging && state.currentCallState &&
        !state.isOnHold && !state.isMuted)
        return DialPanelViewKind::incomingCall;
    if (!state.isInCall && !state.isConnecting)
        return DialPanelViewKind::dial;
    return DialPanelViewKind::inCallDial;
}

QString dialPanelViewKindName(DialPanelViewKind kind) {
    switch (kind) {
    case DialPanelViewKind::listenIn:
        return QStringLiteral("listenIn");
    case DialPanelViewKind::attendedTransfer:
        return QStringLiteral("attendedTransfer");
    case DialPanelViewKind::inCall:
        return QStringLiteral("inCall");
    case DialPanelViewKind::incomingCall:
        return QStringLiteral("incomingCall");
    case DialPanelViewKind::dial:
        return QStringLiteral("dial");
    case DialPanelViewKind::inCallDial:
        return QStringLiteral("inCallDial");
    }
    return {};
}
