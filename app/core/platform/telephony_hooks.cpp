/*
 * Connects start-up, the session, the crash manager and the error log to the process's one SIP
 * facade. The installed functions run later, on a timer tick, a sign-in or a forced sign-out.
 */
#include "core/platform/telephony_hooks.h"

#include "core/app/startup_hooks.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/telephony_diagnostics.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "services/crash_manager.h"
#include "services/error_log_service.h"
#include "services/sip_registration_starter.h"

#include "libs/sip/ua/user_agent.h"

void installTelephonyHooks(StartupHooks &startup, SessionHooks &session) {
    startup.checkSipRegistration = checkSipRegistration;
    // The agent is fetched when the hook is called, so installing the hooks does not ask the
    // factory for it.
    startup.sipUserAgent = [] { return &SipServiceFactory::sipUaHelper(); };
    session.registerSip = [](QString accessToken, QString origin) -> QCoro::Task<void> {
        QCoro::Task<void> run = registerSipUA(accessToken, origin);
        co_await std::move(run);
    };
    session.stopSip = stopSip;
    CrashManager::instance().setTelephonyControl(&TelephonyDiagnostics::instance());
    ErrorLogService::instance().setTelephonyStateSource(&TelephonyDiagnostics::instance());
}

QCoro::Task<void> checkSipRegistration() {
    // Tested before the agent is touched, so a tick without a token leaves the factory alone.
    if (!SharedPref::preferences().getString(QStringLiteral("accessToken")))
        co_return;
    if (SipServiceFactory::sipUaHelper().isRegistered())
        co_return;
    QCoro::Task<void> run = pollSipRegistration();
    co_await std::move(run);
}

// Signing out stops only what exists: an agent who never registered has no stack to build and stop.
QCoro::Task<void> stopSip() {
    if (!SipServiceFactory::hasInstance())
        co_return;
    QCoro::Task<void> unregister = SipServiceFactory::instance().unregister();
    co_await std::move(unregister);
    // Stopped only after the awaited unregister, which works with an agent still running.
    SipServiceFactory::sipUaHelper().stop();
}
