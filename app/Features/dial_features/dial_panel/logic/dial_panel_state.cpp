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
