#pragma once

#include "services/crash_manager.h"
#include "services/error_log_service.h"

// What the application log and the crash manager read of and ask of telephony, answered by the
// process's SIP facade.
class TelephonyDiagnostics : public TelephonyEmergencyControl, public TelephonyStateSource {
public:
    static TelephonyDiagnostics &instance();

    bool hasActiveCall() override;
    QCoro::Task<void> endCall() override;
    QCoro::Task<void> unregister() override;
    QCoro::Task<void> reset() override;

    CallStateSnapshot callState() const override;
    SipStateSnapshot sipState() const override;
};
