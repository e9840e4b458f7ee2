#pragma once

#include "core/utils/clock.h"

#include <chrono>

// The system clock and its timers, with time a test can skip: skip() moves now() forward at once,
// as a wait would, while timers keep running on real time. For tests against real servers that only
// need the application's own time guards (a dial debounce) to have passed. Installs itself for its
// lifetime.
class SkippingClock : public Clock {
public:
    SkippingClock() { Clock::setInstance(this); }
    ~SkippingClock() override { Clock::setInstance(nullptr); }
    SkippingClock(const SkippingClock &) = delete;
    SkippingClock &operator=(const SkippingClock &) = delete;

    QDateTime now() const override { return system_.now().addMSecs(skipped_.count()); }
    ClockTimer *createTimer(QObject *owner) override { return system_.createTimer(owner); }

    void skip(std::chrono::milliseconds duration) { skipped_ += duration; }

private:
    SystemClock system_;
    std::chrono::milliseconds skipped_{0};
};
