#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

DialPanelController::DialPanelController(QObject *parent) : Cubit(DialPanelState{}, parent) {}

DialPanelController::~DialPanelController() = default;

void DialPanelController::setNumber(const QString &text) {
    DialPanelState next = state();
    next.numberText = text;
    next.callNum = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit(std::move(next));
}

void DialPanelController::setShowInCallKeypad(bool shown) {
    DialPanelState next = state();
    next.showInCallKeypad = shown;
    emit(std::move(next));
}

void DialPanelController::setShowCallHistory(bool shown) {
    DialPanelState next = state();
    next.showCallHistory = shown;
    emit(std::move(next));
}

void DialPanelController::placeCall() {}
void DialPanelController::answerIncomingCall() {}
void DialPanelController::declineIncomingCall() {}
void DialPanelController::hangup() {}
void DialPanelController::toggleHold() {}
void DialPanelController::toggleMute() {}
void DialPanelController::sendDtmf(QChar) {}
void DialPanelController::transferCall() {}
void DialPanelController::handleBlindTransfer(const QString &) {}
void DialPanelController::handleAttendedTransfer(const QString &) {}
void DialPanelController::completeAttendedTransfer() {}
void DialPanelController::cancelAttendedTransfer() {}
void DialPanelController::whatsAppFromCall() {}
void DialPanelController::addCallLogFromCall() {}
void DialPanelController::editLeadFromCall() {}
void DialPanelController::createLeadFromCall() {}
