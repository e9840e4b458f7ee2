#include "core/platform/telephony_diagnostics.h"

#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"

TelephonyDiagnostics &TelephonyDiagnostics::instance() {
    static TelephonyDiagnostics diagnostics;
    return diagnostics;
}

bool TelephonyDiagnostics::hasActiveCall() { return SipServiceFactory::instance().hasActiveCall(); }

QCoro::Task<void> TelephonyDiagnostics::endCall() {
    QCoro::Task<void> task = SipServiceFactory::instance().endCall();
    co_await std::move(task);
}

QCoro::Task<void> TelephonyDiagnostics::unregister() {
    QCoro::Task<void> task = SipServiceFactory::instance().unregister();
    co_await std::move(task);
}

QCoro::Task<void> TelephonyDiagnostics::reset() {
    SipServiceFactory::reset();
    co_return;
}

CallStateSnapshot TelephonyDiagnostics::callState() const {
    const SipServiceInterface &facade = SipServiceFactory::instance();
    return {facade.callState(), facade.hasActiveCall(), nameOf(facade.unifiedCallState())};
}

SipStateSnapshot TelephonyDiagnostics::sipState() const {
    const SipServiceInterface &facade = SipServiceFactory::instance();
    const SipState state = facade.sipState();
    return {nameOf(state.connectionStatus), nameOf(state.callState), nameOf(state.callDirection),
            facade.isRegistered(), facade.hasActiveCall(), state.errorMessage.value_or(QString())};
}
