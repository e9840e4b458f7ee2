#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

QString DialPanelState::headline() const {
    if (!showCid)
        return callerDisplayName.value_or(QStringLiteral("Customer"));
    return callNum.value_or(remoteIdentity.value_or(QString()));
}

QString DialPanelState::dtmfText(std::optional<DtmfDigitStatus> status) const {
    QString text;
    for (const DtmfDigit &digit : dtmfDigits) {
        if (!status || digit.status == *status)
            text += digit.digit;
    }
    return text;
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
    case DialPanelNoticeKind::digitsNotSent:
        return true;
    default:
        return false;
    }
}
