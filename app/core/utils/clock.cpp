/*
 * Puts timers behind a replaceable Clock: the helpers in timers ask Clock::instance for a timer,
 * connect its timeout and start it, so they run on whichever clock is installed at that moment.
 * Timers made earlier stay with the clock that made them.
 */
#include "core/utils/clock.h"

#include <QTimer>

namespace {

class SystemTimer : public ClockTimer {
public:
    explicit SystemTimer(QObject *owner) : ClockTimer(owner) {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval, bool singleShot) override {
        timer_.setSingleShot(singleShot);
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

SystemClock &systemClock() {
    static SystemClock clock;
    return clock;
}

// While this is null, instance falls back to the static system clock.
Clock *installed = nullptr;

} // namespace

ClockTimer *SystemClock::createTimer(QObject *owner) { return new SystemTimer(owner); }

Clock &Clock::instance() { return installed ? *installed : systemClock(); }

void Clock::setInstance(Clock *clock) { installed = clock; }

namespace timers {

ClockTimer *singleShot(QObject *owner, std::chrono::milliseconds delay, std::function<void()> action) {
    ClockTimer *timer = Clock::instance().createTimer(owner);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, action = std::move(action)] {
        // Deletion is deferred to the event loop, because deleting the timer at once would destroy
        // the lambda that is still running.
        timer->deleteLater();
        action();
    });
    timer->start(delay, true);
    return timer;
}

ClockTimer *periodic(QObject *owner, std::chrono::milliseconds interval, std::function<void()> action) {
    ClockTimer *timer = Clock::instance().createTimer(owner);
    QObject::connect(timer, &ClockTimer::timeout, timer, std::move(action));
    // Stopping this timer does not delete it; it stays until its owner is destroyed.
    timer->start(interval, false);
    return timer;
}

void DelayAwaiter::await_suspend(std::coroutine_handle<> waiter) {
    ClockTimer *timer = Clock::instance().createTimer(nullptr);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, waiter] {
        timer->deleteLater();
        waiter.resume();
    });
    timer->start(delay, true);
}

} // namespace timers
