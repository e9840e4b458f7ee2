/*
 * Connects calls to a running user agent and to Qt's timers. Calls talk only to the CallHost and
 * CallTimer interfaces; here the host passes each request on to UserAgentCore, and the timers run
 * on QTimer. The host keeps no state besides its reference to the core.
 */
#include "libs/sip/ua/call_host.h"

#include "libs/sip/ua/call_session.h"
#include "libs/sip/ua/user_agent_core.h"

#include <QTimer>

namespace kivora::sip {

namespace {

// Owns its QTimer through a plain pointer, because a direct member would be destroyed together
// with this object, possibly while its timeout signal is still being delivered.
class QtCallTimer final : public CallTimer {
public:
    explicit QtCallTimer(std::function<void()> onTimeout) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        // The timer is its own context object, so the callback runs in the timer's thread and the
        // connection ends with it.
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onTimeout));
    }
    ~QtCallTimer() override {
        // Deleted later: the owner may go away inside this timer's timeout.
        timer_->stop();
        timer_->deleteLater();
    }
    void start(std::chrono::milliseconds delay) override { timer_->start(delay); }
    void stop() override { timer_->stop(); }
    bool isActive() const override { return timer_->isActive(); }

private:
    QTimer *timer_;
};

// Holds the core by reference, so the core has to outlive every call that uses this host.
class CoreCallHost final : public CallHost {
public:
    explicit CoreCallHost(UserAgentCore &core) : core_(core) {}

    const UaSettings &settings() const override { return core_.settings(); }
    MediaEngine &media() override { return core_.media(); }
    TransactionLayer &transactions() override { return core_.transactions(); }
    const Uri &accountUri() const override { return core_.accountUri(); }
    NameAddress localAddress() const override { return core_.localAddress(); }
    std::string contact() const override { return core_.contact(); }
    void addCommonHeaders(SipMessage &message) const override { core_.addCommonHeaders(message); }
    std::optional<Uri> normalizeTarget(const QString &target) const override { return core_.normalizeTarget(target); }
    bool isConnected() const override { return core_.isConnected(); }
    void send(SipMessage request, ResponseHandler onResponse, std::function<bool()> stillWanted) override {
        core_.send(std::move(request), std::move(onResponse), std::move(stillWanted));
    }
    void respond(const SipMessage &request, int statusCode, const std::string &toTag,
                 std::function<void(SipMessage &)> fill) override {
        core_.respond(request, statusCode, toTag, std::move(fill));
    }
    std::shared_ptr<CallSession> placeCall(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                                           const OutgoingCallOptions &options) override {
        // The cast is unchecked: it relies on the core making its calls as CallSession objects. A
        // null result stays null.
        return std::static_pointer_cast<CallSession>(core_.placeCall(target, std::move(stream), options));
    }
    void notifyListeners(const std::function<void(UserAgentListener &)> &event) override {
        core_.notifyListeners(event);
    }
    void callEnded(CallSession *call) override { core_.callEnded(call); }
    std::unique_ptr<CallTimer> createTimer(std::function<void()> onTimeout) override {
        return makeQtCallTimer(std::move(onTimeout));
    }

private:
    UserAgentCore &core_;
};

} // namespace

std::unique_ptr<CallTimer> makeQtCallTimer(std::function<void()> onTimeout) {
    return std::make_unique<QtCallTimer>(std::move(onTimeout));
}

std::unique_ptr<CallHost> callHostOf(UserAgentCore &core) { return std::make_unique<CoreCallHost>(core); }

} // namespace kivora::sip
