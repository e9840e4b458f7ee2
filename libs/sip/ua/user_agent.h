#pragma once

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/call_state.h"
#include "libs/sip/ua/media_session.h"
#include "libs/sip/ua/ua_settings.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QList>
#include <QObject>

#include <memory>

namespace kivora::sip {

class UserAgentCore;

// The SIP user agent of one account over a WebSocket: registration, calls, transfers.
//
//   UserAgent ua(mediaEngine);
//   ua.addListener(&listener);
//   ua.start(settings);                 // connects and (by default) registers
//   auto call = ua.call("1002", stream); // CALL_INITIATION, CONNECTING, PROGRESS, ACCEPTED, CONFIRMED
//
// Everything runs on the Qt main thread; events reach listeners in the order they happen.
// The media engine must outlive the user agent.
class UserAgent : public QObject {
    Q_OBJECT
public:
    explicit UserAgent(MediaEngine &media, QObject *parent = nullptr);
    ~UserAgent() override;

    // Starts with new settings; a running stack is stopped first (its calls end).
    void start(const UaSettings &settings);
    // Ends calls, unregisters when registered, closes the transport.
    void stop();
    bool isStarted() const;
    const UaSettings &settings() const;

    void registerAccount();
    // Removes our contact from the registrar; the transport stays up.
    void unregisterAccount();
    bool isRegistered() const;
    bool isConnected() const;
    TransportState transportState() const;
    RegistrationState registrationState() const;

    // Calls `target`: a number or user ("1002", "+49 30 1234") becomes
    // sip:<target>@<account domain>; a SIP URI is used as it is. Null when the transport is
    // not connected or the target is invalid (see lastError()).
    CallPtr call(const QString &target, std::shared_ptr<LocalMediaStream> localStream);
    QList<CallPtr> calls() const;
    QString lastError() const;

    // The SIP URI a target turns into (see call()); empty when it cannot be one.
    QString normalizeTarget(const QString &target) const;

    void addListener(UserAgentListener *listener);
    void removeListener(UserAgentListener *listener);

private:
    std::unique_ptr<UserAgentCore> m_core;
};

} // namespace kivora::sip
