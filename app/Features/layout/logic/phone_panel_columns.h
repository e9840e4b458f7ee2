#pragma once

// The columns of the phone side panel: the call history (only while caller numbers may be shown)
// and the dialer. A toggle that would leave the panel empty closes the panel instead.
struct PhonePanelColumns {
    bool showCid = false;
    bool historyVisible = false;
    bool phoneTabVisible = true;

    static PhonePanelColumns forShowCid(bool showCid) { return PhonePanelColumns{showCid, showCid, true}; }

    bool historyShown() const { return showCid && historyVisible; }

    bool operator==(const PhonePanelColumns &) const = default;

    enum class Outcome { unchanged, changed, collapsePanel };
    Outcome toggleHistory();
    Outcome togglePhoneTab();

    // The panel's open width: 620 with both columns, 360 the dialer alone, 280 the history alone,
    // 240 neither.
    int width() const;

    // The columns on screen: during a call the dialer (the call's controls) always, and nothing
    // else when the agent hid the panel meanwhile.
    PhonePanelColumns shownDuring(bool callLive, bool hiddenButForCall) const;

    // The width a section needs to stay readable beside the panel.
    static constexpr int sectionMinWidth = 800;

    // The columns that fit in `room` (the window's width beside the rail): when the section would get
    // less than sectionMinWidth, the history gives way first. Only what shows changes, not the
    // agent's toggles, so a wider window brings it back; the history alone always stays.
    PhonePanelColumns fittedTo(int room) const;
};

// The panel keeps its content while it is open a little; at or below this factor it is gone.
inline constexpr double phonePanelDisposeFactor = 0.001;
