#include "core/platform/telephony_exit.h"

#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <algorithm>

namespace {

// Says when the user agent has no call left and is no longer registered.
class TelephonySettled : public QObject, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    explicit TelephonySettled(kivora::sip::UserAgent &agent) : agent_(&agent) { agent.addListener(this); }
    ~TelephonySettled() override {
        if (agent_)
            agent_->removeListener(this);
    }

    bool isSettled() const { return !agent_ || (agent_->calls().isEmpty() && !agent_->isRegistered()); }

    void registrationStateChanged(const kivora::sip::RegistrationStateEvent &) override { check(); }
    void callStateChanged(const kivora::sip::CallPtr &, const kivora::sip::CallStateEvent &) override { check(); }

Q_SIGNALS:
    void settled();

private:
    void check() {
        // Told from inside the stack's callbacks, which may still be ending the call: decided on the
        // next turn of the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isSettled())
                    Q_EMIT settled();
            },
            Qt::QueuedConnection);
    }

    QPointer<kivora::sip::UserAgent> agent_;
};

} // namespace

QCoro::Task<void> endTelephonyForExit(std::chrono::milliseconds bound) {
    kivora::sip::UserAgent *agent = SipServiceFactory::currentUserAgent();
    if (!agent || !agent->isStarted())
        co_return;
    QElapsedTimer clock;
    clock.start();
    std::exception_ptr failure;
    try {
        TelephonySettled watch(*agent);
        // Every call of the agent: the one the phone shows, a consultation, a listen-in.
        for (const kivora::sip::CallPtr &call : agent->calls())
            call->hangup();
        if (SipServiceFactory::hasInstance()) {
            QCoro::Task<void> unregistering = SipServiceFactory::instance().unregister();
            co_await std::move(unregistering);
        } else {
            agent->unregisterAccount();
        }
        if (!watch.isSettled()) {
            // The bound holds for the whole routine, the unregistration's own waits included.
            const auto left =
                std::max(bound - std::chrono::milliseconds(clock.elapsed()), std::chrono::milliseconds(0));
            const auto answered = co_await qCoro(&watch, &TelephonySettled::settled, left);
            if (!answered)
                printLine(QStringLiteral("[Exit] The SIP server did not answer in time; ending anyway"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(QStringLiteral("[Exit] Ending calls failed: ") + errorText(failure));
}

#include "telephony_exit.moc"
