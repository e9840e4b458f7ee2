#pragma once

// The columns of the phone side panel: the call history (only while caller numbers may be shown)
// and the dialer. A toggle that would leave the panel empty closes the panel instead.
struct PhonePanelColumns {
    bool showCid = false;
    bool historyVisible = false;
    bool phoneTabVisible = true;

    static PhonePanelColumns forShowCid(bool showCid) { return PhonePanelColumns{showCid, showCid, true}; }

    bool historyShown() const { return showCid && historyVisible; }

    enum class Outcome { unchanged, changed, collapsePanel };
    Outcome toggleHistory();
    Outcome togglePhoneTab();

    // The panel's open width: 620 with both columns, 360 the dialer alone, 280 the history alone,
    // 240 neither.
    int width() const;

    // The columns on screen: during a call the dialer (the call's controls) always, and nothing
    // else when the agent hid the panel meanwhile.
    PhonePanelColumns shownDuring(bool callLive, bool hiddenButForCall) const;
};

// The panel keeps its content while it is open a little; at or below this factor it is gone.
inline constexpr double phonePanelDisposeFactor = 0.001;
