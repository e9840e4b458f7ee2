#pragma once

#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/media_session.h"
#include "libs/sip/ua/ua_settings.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kivora::sip {

class CallSession;
class TransactionLayer;
class UserAgentCore;
struct OutgoingCallOptions;

// A single-shot timer of a call. The host makes them, so that a test can run calls on its own time.
class CallTimer {
public:
    virtual ~CallTimer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using CallTimerFactory = std::function<std::unique_ptr<CallTimer>(std::function<void()> onTimeout)>;

// A CallTimer on a QTimer. It may be destroyed from inside its own timeout.
std::unique_ptr<CallTimer> makeQtCallTimer(std::function<void()> onTimeout);

// What a call needs of the user agent: the stack to send and answer requests on, its media,
// its listeners and its time.
class CallHost {
public:
    using ResponseHandler = std::function<void(const SipMessage &response, const SipMessage &sent)>;

    virtual ~CallHost() = default;

    virtual const UaSettings &settings() const = 0;
    virtual MediaEngine &media() = 0;
    virtual TransactionLayer &transactions() = 0;
    virtual const Uri &accountUri() const = 0;
    virtual NameAddress localAddress() const = 0;
    virtual std::string contact() const = 0;
    virtual void addCommonHeaders(SipMessage &message) const = 0;
    virtual std::optional<Uri> normalizeTarget(const QString &target) const = 0;
    // Whether the connection to the server is up now (a request sent goes out at once).
    virtual bool isConnected() const = 0;

    // As UserAgentCore::send and ::respond.
    virtual void send(SipMessage request, ResponseHandler onResponse, std::function<bool()> stillWanted = {}) = 0;
    virtual void respond(const SipMessage &request, int statusCode, const std::string &toTag = {},
                         std::function<void(SipMessage &)> fill = {}) = 0;

    // A new outgoing call (a transfer we were asked to make); null when none can be placed.
    virtual std::shared_ptr<CallSession> placeCall(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                                                   const OutgoingCallOptions &options) = 0;
    virtual void notifyListeners(const std::function<void(UserAgentListener &)> &event) = 0;
    virtual void callEnded(CallSession *call) = 0;

    virtual std::unique_ptr<CallTimer> createTimer(std::function<void()> onTimeout) = 0;
};

// The host of the calls of a running user agent.
std::unique_ptr<CallHost> callHostOf(UserAgentCore &core);

} // namespace kivora::sip
