/*
 * A toggle changes the agent's own choice in place, while shownDuring and fittedTo return altered
 * copies, so a column hidden by a call or a narrow window returns once the copy is made again.
 */
#include "Features/layout/logic/phone_panel_columns.h"

PhonePanelColumns::Outcome PhonePanelColumns::toggleHistory() {
    if (!showCid)
        return Outcome::unchanged;
    if (!historyVisible || phoneTabVisible) {
        historyVisible = !historyVisible;
        return Outcome::changed;
    }
    return Outcome::collapsePanel;
}

PhonePanelColumns::Outcome PhonePanelColumns::togglePhoneTab() {
    // With numbers hidden the history never shows, so hiding the dialer would leave nothing.
    if (!phoneTabVisible || historyShown()) {
        phoneTabVisible = !phoneTabVisible;
        return Outcome::changed;
    }
    return Outcome::collapsePanel;
}

int PhonePanelColumns::width() const {
    if (historyShown())
        return phoneTabVisible ? 620 : 280;
    return phoneTabVisible ? 360 : 240;
}

PhonePanelColumns PhonePanelColumns::shownDuring(bool callLive, bool hiddenButForCall) const {
    PhonePanelColumns shown = *this;
    if (callLive) {
        shown.phoneTabVisible = true;
        if (hiddenButForCall)
            shown.historyVisible = false;
    }
    return shown;
}

PhonePanelColumns PhonePanelColumns::fittedTo(int room) const {
    PhonePanelColumns fitted = *this;
    // With both columns width() is 620, so the history goes below a room of 1420: at 1419 the
    // section would get 799. The dialer alone then takes 360.
    if (historyShown() && phoneTabVisible && room - width() < sectionMinWidth)
        fitted.historyVisible = false;
    return fitted;
}
