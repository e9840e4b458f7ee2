#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

void DialPanelController::removeLastDtmfDigit() {
    update([](DialPanelState &next) { next.dtmfDigits.chop(1); });
}

void DialPanelController::clearDtmfDigits() {
    update([](DialPanelState &next) { next.dtmfDigits.clear(); });
}

void DialPanelController::editNumber(const QString &text) {
    update([&text](DialPanelState &next) {
        next.numberText = text;
        next.callNum = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        next.callerDisplayName.reset();
    });
}
