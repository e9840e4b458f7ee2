/*
 * The public face of the user agent: it forwards to UserAgentCore, which holds the state and does
 * the work. What is added here is turning a typed target into a URI before a call is placed, and
 * reporting a bad one through lastError().
 */
#include "libs/sip/ua/user_agent.h"

#include "libs/sip/ua/registration.h"
#include "libs/sip/ua/user_agent_core.h"

namespace kivora::sip {

UserAgent::UserAgent(MediaEngine &media, QObject *parent)
    : QObject(parent), m_core(std::make_unique<UserAgentCore>(media)) {}

// Defined here because the header only declares UserAgentCore, and unique_ptr needs the complete
// type to delete it. Destroying the core stops it, so listeners still added may be called once
// more.
UserAgent::~UserAgent() = default;

void UserAgent::start(const UaSettings &settings) { m_core->start(settings); }
void UserAgent::stop() { m_core->stop(); }
bool UserAgent::isStarted() const { return m_core->isStarted(); }
const UaSettings &UserAgent::settings() const { return m_core->settings(); }
void UserAgent::registerAccount() { m_core->registration().registerNow(); }
void UserAgent::unregisterAccount() { m_core->registration().unregister(); }
bool UserAgent::isRegistered() const { return m_core->isStarted() && m_core->registration().isRegistered(); }
bool UserAgent::isConnected() const { return m_core->isConnected(); }
TransportState UserAgent::transportState() const { return m_core->transportState(); }
RegistrationState UserAgent::registrationState() const { return m_core->registration().state(); }
QList<CallPtr> UserAgent::calls() const { return m_core->calls(); }
QString UserAgent::lastError() const { return m_core->lastError(); }
void UserAgent::addListener(UserAgentListener *listener) { m_core->addListener(listener); }
void UserAgent::removeListener(UserAgentListener *listener) { m_core->removeListener(listener); }

// A null result has two causes, told apart by lastError(): a target that makes no URI, or a core
// that is not connected.
CallPtr UserAgent::call(const QString &target, std::shared_ptr<LocalMediaStream> localStream) {
    const auto uri = m_core->normalizeTarget(target);
    if (!uri) {
        m_core->setLastError(QStringLiteral("Invalid target: ") + target);
        return nullptr;
    }
    return m_core->placeCall(*uri, std::move(localStream));
}

// Unlike call(), leaves lastError() alone, so it can be used to check input.
QString UserAgent::normalizeTarget(const QString &target) const {
    const auto uri = m_core->normalizeTarget(target);
    return uri ? QString::fromStdString(uri->toString()) : QString();
}

} // namespace kivora::sip
