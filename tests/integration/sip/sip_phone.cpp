/*
 * Gives tests a SIP phone: a user agent on fake media whose events are recorded for later checks.
 * The listener appends what the agent reports, and its queries search those records. The phone
 * registers the listener before start(), so early events are kept too.
 */
#include "sip_phone.h"

namespace kivora::sip::testing {

void RecordingListener::callStateChanged(const CallPtr &call, const CallStateEvent &event) {
    calls.append({call, event});
    // Later states of an older call don't change which call counts as last.
    if (event.state == CallState::CallInitiation) {
        if (call->direction() == CallDirection::Incoming)
            m_lastIncoming = call;
        else
            m_lastOutgoing = call;
    }
}

QList<CallState> RecordingListener::statesOf(const CallPtr &call) const {
    QList<CallState> states;
    for (const auto &[reported, event] : calls) {
        if (reported == call)
            states << event.state;
    }
    return states;
}

CallStateEvent RecordingListener::lastEventOf(const CallPtr &call) const {
    // Searches from the newest; a call never reported yields a default event.
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->first == call)
            return it->second;
    }
    return {};
}

bool RecordingListener::registered() const {
    // Only the latest report counts, so a lost registration gives false.
    return !registration.isEmpty() && registration.last().state == RegistrationState::Registered;
}

QString RecordingListener::dtmfDigits() const {
    QString digits;
    for (const auto &info : infos) {
        if (!info.dtmfDigit.isNull())
            digits += info.dtmfDigit;
    }
    return digits;
}

SipPhone::SipPhone(const QString &user) : user(user), agent(std::make_unique<UserAgent>(media)) {
    agent->addListener(&events);
}

// Runs before the members are destroyed, so the agent's teardown can't report to the listener.
SipPhone::~SipPhone() { agent->removeListener(&events); }

// Needs a started server, since the URLs contain its ports.
UaSettings SipPhone::settings(const KamailioServer &server, bool secure) const {
    UaSettings settings;
    settings.uri = QStringLiteral("sip:%1@%2").arg(user, server.domain());
    settings.password = KamailioServer::password(user);
    settings.webSocketUrl = secure ? server.wssUrl() : server.wsUrl();
    settings.extraCaFile = server.caFile();
    settings.displayName = QStringLiteral("Agent ") + user;
    settings.userAgent = QStringLiteral("Kivora/Test");
    settings.reconnectInitialDelay = std::chrono::milliseconds(100);
    settings.reconnectMaximumDelay = std::chrono::milliseconds(400);
    // SIP normally uses 500 ms; timeouts of 64 times T1 shrink from 32 to 6.4 seconds.
    settings.timerT1 = std::chrono::milliseconds(100);
    return settings;
}

void SipPhone::start(const KamailioServer &server, bool secure) { agent->start(settings(server, secure)); }

} // namespace kivora::sip::testing
