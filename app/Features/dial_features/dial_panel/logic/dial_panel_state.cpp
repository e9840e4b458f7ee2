#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

QString DialPanelState::headline() const {
    if (!showCid)
        return callerDisplayName.value_or(QStringLiteral("Customer"));
    return callNum.value_or(remoteIdentity.value_or(QString()));
}

void DialPanelState::forgetPartyName() {
    crmRecordType.reset();
    crmLeadId.reset();
    if (!showCid)
        callerDisplayName.reset();
}

bool DialPanelNotice::isAboutTheRunningCall() const {
    switch (kind) {
    case DialPanelNoticeKind::answerFailed:
    case DialPanelNoticeKind::noStreamWhileAnswering:
    case DialPanelNoticeKind::holdFailed:
    case DialPanelNoticeKind::resumeFailed:
    case DialPanelNoticeKind::transferFailed:
    case DialPanelNoticeKind::noCallToTransfer:
    case DialPanelNoticeKind::finishCurrentCall:
    case DialPanelNoticeKind::spyBusy:
    case DialPanelNoticeKind::microphoneStandIn:
        return true;
    default:
        return false;
    }
}
