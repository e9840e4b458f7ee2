/*
 * Ends the extension's registration and turns the event that reports it into a result. A listener
 * is attached to the user agent, a timer is started, and only then is the service asked to
 * unregister. Whichever completes the shared outcome, the event or the timer, lets the coroutine
 * go on. An empty outcome means that time ran out.
 */
#include "Features/settings_feature/logic/sip_unregistration.h"

#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"

#include "libs/sip/ua/user_agent.h"

#include <QPointer>

namespace {

using kivora::sip::RegistrationState;
using kivora::sip::RegistrationStateEvent;
using RegistrationOutcome = std::optional<RegistrationStateEvent>;

// The first end of the registration the agent reports after it was attached.
class UnregistrationWatch : public kivora::sip::UserAgentListener {
public:
    explicit UnregistrationWatch(kivora::sip::UserAgent &agent) : agent_(&agent) { agent.addListener(this); }
    ~UnregistrationWatch() override {
        // The agent may be destroyed while the wait is running; the QPointer is then null and
        // there is nothing to detach from.
        if (agent_)
            agent_->removeListener(this);
    }
    void registrationStateChanged(const RegistrationStateEvent &event) override {
        // Other states are passed over, since they do not end the registration.
        if (event.state == RegistrationState::Unregistered || event.state == RegistrationState::RegistrationFailed)
            outcome.complete(event);
    }

    Completer<RegistrationOutcome> outcome;

private:
    QPointer<kivora::sip::UserAgent> agent_;
};

} // namespace

QCoro::Task<kivora::Result<>> unregisterExtension(std::chrono::milliseconds wait) {
    // Attached before the request goes out, so an answer that arrives while unregister is still
    // being awaited is not missed.
    UnregistrationWatch watch(SipServiceFactory::sipUaHelper());
    QObject deadline;
    // The timer holds its own copy of the completer, not a reference to the watch. It starts
    // before the request, so time spent in unregister counts towards the wait.
    timers::singleShot(&deadline, wait, [outcome = watch.outcome]() mutable { outcome.complete(std::nullopt); });
    co_await SipServiceFactory::instance().unregister();
    const RegistrationOutcome event = co_await watch.outcome;
    if (!event)
        co_return kivora::Failure(QStringLiteral("the server did not answer"));
    // 0: nothing was registered, or the connection was already gone, so no contact is left to remove.
    const bool removed = event->state == RegistrationState::Unregistered &&
                         (event->statusCode == 0 || (event->statusCode >= 200 && event->statusCode < 300));
    // Unregistered with status 0 or 200 succeeds; Unregistered with 403, or RegistrationFailed
    // with whatever status, goes on to the failure text.
    if (removed)
        co_return kivora::Result<>();
    // Without a cause the number stands in, as in "the server answered 403".
    const QString cause = event->cause.isEmpty() ? QString::number(event->statusCode) : event->cause;
    co_return kivora::Failure(QStringLiteral("the server answered ") + cause);
}
