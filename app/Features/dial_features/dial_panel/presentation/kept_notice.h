#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <optional>

// The bar that came while the panel was hidden, kept for the panel's next showing. It belongs to
// the call it came with: another call that rings or is placed drops it, and a bar about an action on
// the running call (a hold, a resume, a transfer, a dial refused because of it) goes when that call
// ends. One bar shows at a time, so the newest kept wins.
class KeptNotice {
public:
    // Every state the panel is given, shown or hidden.
    void follow(const DialPanelState &state);
    void keep(const DialPanelNotice &notice) { notice_ = notice; }
    // The kept bar, no longer kept; none when there is none.
    std::optional<DialPanelNotice> take();

private:
    std::optional<DialPanelNotice> notice_;
    bool callLive_ = false;
};
