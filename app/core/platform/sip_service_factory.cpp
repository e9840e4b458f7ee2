#include "core/platform/sip_service_factory.h"

#include "core/platform/media_engine_provider.h"
#include "core/platform/platform_detector.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_sip_media_engine.h"

#include "libs/sip/ua/user_agent.h"

#include <vector>

namespace {

struct FactoryState {
    std::unique_ptr<kivora::sip::UserAgent> agent;
    std::unique_ptr<SipUaService> service;
    std::function<void(SipUaService &)> configure;
    // Replaced objects: inert, kept so that nothing holding them dangles.
    std::vector<std::unique_ptr<QObject>> retired;
};

FactoryState &factory() {
    // Never destroyed: the user agent's sockets must not be torn down after the application object.
    static auto *state = new FactoryState;
    return *state;
}

} // namespace

SipServiceInterface &SipServiceFactory::instance() { return desktopService(); }

bool SipServiceFactory::hasInstance() { return factory().service != nullptr; }

SipUaService &SipServiceFactory::desktopService() {
    FactoryState &state = factory();
    if (!state.service) {
        // The mobile service exists only on Android; this build always runs as the desktop.
        Q_ASSERT(!PlatformDetector::instance().isAndroid());
        state.service = std::make_unique<SipUaService>(sipUaHelper(), MediaEngineProvider::sipMediaEngine());
        if (state.configure)
            state.configure(*state.service);
    }
    return *state.service;
}

void SipServiceFactory::setServiceConfigurator(std::function<void(SipUaService &)> configure) {
    factory().configure = std::move(configure);
}

kivora::sip::UserAgent &SipServiceFactory::sipUaHelper() {
    FactoryState &state = factory();
    if (!state.agent) {
        state.agent = buildHelperWithLogging();
        Q_EMIT userAgentEvents().userAgentCreated(state.agent.get());
    }
    return *state.agent;
}

kivora::sip::UserAgent *SipServiceFactory::currentUserAgent() { return factory().agent.get(); }

SipUserAgentEvents &SipServiceFactory::userAgentEvents() {
    static auto *events = new SipUserAgentEvents;
    return *events;
}

std::unique_ptr<kivora::sip::UserAgent> SipServiceFactory::buildHelperWithLogging() {
    // The stack logs through its Qt categories; message dumps stay off by default because they
    // carry dialled and calling numbers.
    return std::make_unique<kivora::sip::UserAgent>(MediaEngineProvider::sipMediaEngine());
}

void SipServiceFactory::reset() {
    FactoryState &state = factory();
    if (state.service) {
        state.service->dispose();
        state.retired.push_back(std::move(state.service));
    }
    if (state.agent) {
        // Retired means stopped: a user agent left running reconnects and pings for the rest of
        // the process, on an account nobody drives any more.
        state.agent->stop();
        state.retired.push_back(std::move(state.agent));
    }
    SipStateManager::instance().reset();
}

const SipState &SipServiceFactory::state() { return SipStateManager::instance().state(); }
SipStateManager &SipServiceFactory::stateStream() { return SipStateManager::instance(); }
bool SipServiceFactory::isConnected() { return SipStateManager::instance().isConnected(); }
bool SipServiceFactory::hasActiveCall() { return SipStateManager::instance().hasActiveCall(); }
