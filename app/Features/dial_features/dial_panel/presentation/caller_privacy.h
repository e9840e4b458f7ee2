#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

// What the in-call views may show of the other party. While numbers are hidden ("showCid" false)
// no number reaches the screen: a name stands in, or "•••".
namespace caller_privacy {

inline constexpr char16_t hiddenNumber[] = u"•••";

// The in-call headline: the caller's name, else the call's number (or "•••" while hidden). Numbers are
// left-to-right isolates, for showing only.
QString headline(const DialPanelState &state);
// The number under the headline: only beside a name, and only while numbers are shown; else empty.
QString numberUnderName(const DialPanelState &state);
// Whether a hand-off that carries the number out of the application (a chat) may be offered.
bool mayShareNumber(const DialPanelState &state);

} // namespace caller_privacy
