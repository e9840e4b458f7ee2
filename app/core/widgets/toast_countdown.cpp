/*
 * Counts down by adding the finished runs to the time since the current run began, while a timer
 * from the same clock signals the end. A set runningSince_ means running: pausing folds the run
 * into elapsedBeforeRun_, and resuming starts the timer for what is left.
 */
#include "core/widgets/toast_countdown.h"

#include "core/utils/clock.h"

#include <algorithm>

ToastCountdown::ToastCountdown(std::chrono::milliseconds duration, QObject *parent)
    : QObject(parent), duration_(duration), timer_(Clock::instance().createTimer(this)) {
    connect(timer_, &ClockTimer::timeout, this, [this] {
        runningSince_.reset();
        elapsedBeforeRun_ = duration_;
        completed_ = true;
        Q_EMIT completed();
    });
}

void ToastCountdown::start() {
    elapsedBeforeRun_ = std::chrono::milliseconds(0);
    completed_ = false;
    runningSince_.reset();
    resume();
}

void ToastCountdown::pause() {
    if (!runningSince_)
        return;
    // Must come before the reset, since elapsed() needs runningSince_ to count the current run.
    elapsedBeforeRun_ = elapsed();
    runningSince_.reset();
    timer_->stop();
}

void ToastCountdown::resume() {
    if (completed_ || runningSince_)
        return;
    runningSince_ = Clock::instance().now();
    // Held at 3000 of 5000 ms, the timer starts again for about 2000.
    timer_->start(remaining(), true);
}

std::chrono::milliseconds ToastCountdown::elapsed() const {
    auto total = elapsedBeforeRun_;
    if (runningSince_)
        total += std::chrono::milliseconds(runningSince_->msecsTo(Clock::instance().now()));
    return std::clamp(total, std::chrono::milliseconds(0), duration_);
}

std::chrono::milliseconds ToastCountdown::remaining() const { return duration_ - elapsed(); }

qreal ToastCountdown::progress() const {
    // A zero duration counts as finished, which also avoids dividing by zero.
    if (completed_ || duration_.count() <= 0)
        return 1.0;
    return qreal(elapsed().count()) / qreal(duration_.count());
}
