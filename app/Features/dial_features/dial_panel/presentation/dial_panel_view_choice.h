#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

// Which view the dial panel shows for a state, first match wins: listen-in, the attended-transfer
// overlay, the answered call, the ringing card, the dial view, else the view of a call being set up
// or running.
enum class DialPanelViewKind { listenIn, attendedTransfer, inCall, incomingCall, dial, inCallDial };

DialPanelViewKind chooseDialPanelView(const DialPanelState &state);

// The kind's name, for diagnostics.
QString dialPanelViewKindName(DialPanelViewKind kind);
