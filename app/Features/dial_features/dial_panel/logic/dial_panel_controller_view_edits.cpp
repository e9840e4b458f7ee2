/*
 * Edits the shown digits through update, so changes made inside publishOnce are published together
 * with its other changes.
 */
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

void DialPanelController::removeLastDtmfDigit() {
    update([](DialPanelState &next) {
        if (!next.dtmfDigits.isEmpty())
            next.dtmfDigits.removeLast();
    });
}

void DialPanelController::clearDtmfDigits() {
    update([](DialPanelState &next) { next.dtmfDigits.clear(); });
}
