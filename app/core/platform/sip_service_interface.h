#pragma once

#include "core/platform/sip_state.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The one door to telephony for the rest of the application. One instance per process comes from
// SipServiceFactory::instance().
class SipServiceInterface {
public:
    virtual ~SipServiceInterface() = default;

    // Completes once the SIP stack has been started with the account and asked to register; the
    // outcome arrives later through the published state. A failure is published as failed and
    // rethrown.
    virtual QCoro::Task<void> registerAccount(QString extension, QString password, std::optional<QString> socketUrl,
                                              QString transport, QString registerUri,
                                              std::optional<QString> loginToken = std::nullopt,
                                              std::optional<QString> baseUrl = std::nullopt) = 0;
    // Failures are printed, never thrown.
    virtual QCoro::Task<void> unregister() = 0;
    // Completes once the call has been handed to the SIP stack; a failure is published and rethrown.
    virtual QCoro::Task<void> makeCall(QString number, std::optional<QString> displayName = std::nullopt) = 0;
    virtual QCoro::Task<void> endCall() = 0;
    // Detaches from the SIP stack; the service is not used afterwards.
    virtual void dispose() = 0;

    virtual bool isRegistered() const = 0;
    // Registered, and as this account on this server: registerAccount with the same values would
    // change nothing. Registered as anyone else (the previous user's extension, another server)
    // answers false.
    virtual bool isRegisteredAs(const QString &extension, const QString &password,
                                const std::optional<QString> &socketUrl, const QString &registerUri) const = 0;
    // The server refused the account's credentials (401/403) at the last registration; the next
    // registerAccount clears it.
    virtual bool credentialsRefused() const { return false; }
    virtual bool hasActiveCall() const = 0;
    virtual SipState sipState() const = 0;
    virtual UnifiedCallState unifiedCallState() const { return sipState().callState; }
    // The SIP stack's state of the current call ("CallState.CONFIRMED"), or "none".
    virtual QString callState() const = 0;
};
