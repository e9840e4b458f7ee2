#include "support/fake_clock.h"

#include <QCoreApplication>

class FakeTimer : public ClockTimer {
public:
    FakeTimer(FakeClock *clock, QObject *owner) : ClockTimer(owner), clock_(clock) {}

    void start(std::chrono::milliseconds interval, bool singleShot) override {
        if (!clock_)
            return; // its clock is gone and never moves again
        interval_ = interval;
        singleShot_ = singleShot;
        due_ = clock_->now().addMSecs(interval.count());
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    QDateTime due() const { return due_; }
    // The clock ends before the timer's owner (a request still out when its test ends).
    void detach() {
        clock_ = nullptr;
        active_ = false;
    }

    void fire() {
        if (singleShot_)
            active_ = false;
        else
            due_ = due_.addMSecs(std::max<qint64>(interval_.count(), 1));
        Q_EMIT timeout();
    }

private:
    FakeClock *clock_;
    std::chrono::milliseconds interval_{0};
    bool singleShot_ = true;
    bool active_ = false;
    QDateTime due_;
};

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) { Clock::setInstance(this); }

FakeClock::~FakeClock() {
    // Work of the test that is still out, such as a request whose answer comes later, keeps the timers it made
    // here; they must never read this clock again.
    for (const QPointer<FakeTimer> &timer : timers_) {
        if (timer)
            timer->detach();
    }
    Clock::setInstance(nullptr);
}

ClockTimer *FakeClock::createTimer(QObject *owner) {
    auto *timer = new FakeTimer(this, owner);
    timers_.append(timer);
    return timer;
}

void FakeClock::advance(std::chrono::milliseconds duration) {
    const QDateTime target = now_.addMSecs(duration.count());
    for (;;) {
        timers_.removeIf([](const QPointer<FakeTimer> &t) { return t.isNull(); });
        FakeTimer *next = nullptr;
        for (const auto &timer : timers_) {
            if (timer->isActive() && timer->due() <= target && (!next || timer->due() < next->due()))
                next = timer;
        }
        if (!next)
            break;
        now_ = std::max(now_, next->due());
        next->fire();
        // Let deleteLater and queued work from the callback run before the next timer.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    now_ = target;
}
