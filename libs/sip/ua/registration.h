#pragma once

#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call_state.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <string>

namespace kivora::sip {

class UserAgentCore;

// Keeps our contact registered: REGISTER with +sip.instance/reg-id, refresh before expiry,
// 423 Min-Expires, Retry-After, re-registration after a reconnect, and no more automatic
// attempts once the registrar refuses our credentials.
class Registration : public QObject {
    Q_OBJECT
public:
    explicit Registration(UserAgentCore &core);

    void registerNow();
    void unregister();
    void transportUp();
    void transportDown();
    void reset();

    RegistrationState state() const { return m_state; }
    bool isRegistered() const { return m_registered; }

private:
    void sendRegister(std::chrono::seconds expires);
    void onResponse(const SipMessage &response, std::chrono::seconds requested);
    void fail(int statusCode, const QString &cause, std::chrono::milliseconds retryAfter);
    void report(RegistrationState state, int statusCode = 0, const QString &cause = {});
    std::chrono::seconds grantedExpires(const SipMessage &response, std::chrono::seconds requested) const;

    UserAgentCore &m_core;
    std::string m_callId;
    std::uint32_t m_cseq = 0;
    std::uint32_t m_generation = 0; // answers to REGISTERs of an earlier connection are ignored
    std::chrono::seconds m_expires{600};
    QTimer m_refreshTimer;
    QTimer m_retryTimer;
    bool m_wanted = false; // the owner wants to be registered
    bool m_inFlight = false;
    bool m_rejected = false; // credentials refused: wait for the owner to try again
    bool m_registered = false;
    RegistrationState m_state = RegistrationState::None;
};

} // namespace kivora::sip
