#pragma once

#include "core/platform/sip_state.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kivora::sip {
class UserAgent;
}
class SipServiceInterface;
class SipStateManager;
class SipUaService;

// Tells listeners of the shared user agent that a new one took its place (after a reset), so that
// they attach to it.
class SipUserAgentEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void userAgentCreated(kivora::sip::UserAgent *agent);
};

// Owns the process's one telephony facade and the one shared SIP user agent that it drives. The dial
// panel, notifications and status selectors listen to that same user agent (sipUaHelper).
class SipServiceFactory {
public:
    // Made on first use: the desktop service on the shared user agent.
    static SipServiceInterface &instance();
    // Whether instance() has made the facade yet.
    static bool hasInstance();
    // The desktop implementation behind instance(), for wiring its media signals.
    static SipUaService &desktopService();
    // The shared SIP user agent, made on first use.
    static kivora::sip::UserAgent &sipUaHelper();
    // The shared user agent when one is made, without making one.
    static kivora::sip::UserAgent *currentUserAgent();
    // Announces every shared user agent made from now on.
    static SipUserAgentEvents &userAgentEvents();
    // Runs on every desktop service made from now on (also after a reset): wiring to other services,
    // such as the audio devices that follow its microphone stream and peer connection.
    static void setServiceConfigurator(std::function<void(SipUaService &)> configure);
    // A new user agent on the process's media engine, with the stack's own logging.
    static std::unique_ptr<kivora::sip::UserAgent> buildHelperWithLogging();

    // Disposes the facade, stops the user agent (its calls end, its contact is removed, its
    // WebSocket closes for good) and forgets both, then resets the published state; the next use
    // makes new ones. Both old objects stay alive, inert, so references that other parts still
    // hold never dangle.
    static void reset();

    static const SipState &state();
    static SipStateManager &stateStream();
    static bool isConnected();
    static bool hasActiveCall();
};
