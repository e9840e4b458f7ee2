#include "core/platform/telephony_diagnostics.h"

#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"

TelephonyDiagnostics &TelephonyDiagnostics::instance() {
    static TelephonyDiagnostics diagnostics;
    return diagnostics;
}

bool TelephonyDiagnostics::hasActiveCall() {
    return SipServiceFactory::hasInstance() && SipServiceFactory::instance().hasActiveCall();
}

// An emergency stops only what exists: building the SIP stack and the media engine in a crash to
// unregister an agent who never registered would add a failure to the one being handled.
QCoro::Task<void> TelephonyDiagnostics::endCall() {
    if (!SipServiceFactory::hasInstance())
        co_return;
    QCoro::Task<void> task = SipServiceFactory::instance().endCall();
    co_await std::move(task);
}

QCoro::Task<void> TelephonyDiagnostics::unregister() {
    if (!SipServiceFactory::hasInstance())
        co_return;
    QCoro::Task<void> task = SipServiceFactory::instance().unregister();
    co_await std::move(task);
}

QCoro::Task<void> TelephonyDiagnostics::reset() {
    SipServiceFactory::reset();
    co_return;
}

// Log entries written before telephony started (or in a crash) do not start the SIP stack and the
// media engine just to say that there is no call: the published state says it.
CallStateSnapshot TelephonyDiagnostics::callState() const {
    if (!SipServiceFactory::hasInstance())
        return {QStringLiteral("none"), false, nameOf(SipStateManager::instance().state().callState)};
    const SipServiceInterface &facade = SipServiceFactory::instance();
    return {facade.callState(), facade.hasActiveCall(), nameOf(facade.unifiedCallState())};
}

SipStateSnapshot TelephonyDiagnostics::sipState() const {
    const bool started = SipServiceFactory::hasInstance();
    const SipState state = started ? SipServiceFactory::instance().sipState() : SipStateManager::instance().state();
    const bool registered = started && SipServiceFactory::instance().isRegistered();
    const bool activeCall = started && SipServiceFactory::instance().hasActiveCall();
    return {nameOf(state.connectionStatus),
            nameOf(state.callState),
            nameOf(state.callDirection),
            registered,
            activeCall,
            state.errorMessage.value_or(QString())};
}
