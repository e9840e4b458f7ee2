/*
 * Edits the shown digits on a copy of the state, then emits it; removing from an empty strip emits
 * nothing.
 */
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

void DialPanelController::removeLastDtmfDigit() {
    if (state().dtmfDigits.isEmpty())
        return;
    DialPanelState next = state();
    next.dtmfDigits.chop(1);
    emit(std::move(next));
}

void DialPanelController::clearDtmfDigits() {
    DialPanelState next = state();
    next.dtmfDigits.clear();
    emit(std::move(next));
}
