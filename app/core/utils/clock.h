#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#ifndef Q_MOC_RUN // moc cannot parse the coroutine header
#include <coroutine>
#endif
#include <functional>

// A timer made by a Clock. Owned by the object given at creation, so it dies with its owner.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval, bool singleShot) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

// Time and timers for the application. Production uses the system clock; tests install one
// they can move forward by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual ClockTimer *createTimer(QObject *owner) = 0;

    static Clock &instance();
    // Tests install their own clock; nullptr restores the system clock. Not owned.
    static void setInstance(Clock *clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    ClockTimer *createTimer(QObject *owner) override;
};

namespace timers {

// Calls action once after delay, unless owner is destroyed first. The timer can be stopped early.
ClockTimer *singleShot(QObject *owner, std::chrono::milliseconds delay, std::function<void()> action);
// Calls action every interval while owner lives, until the returned timer is stopped.
ClockTimer *periodic(QObject *owner, std::chrono::milliseconds interval, std::function<void()> action);

struct DelayAwaiter {
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}
};

// co_await timers::delay(3s): waits on the application clock.
inline DelayAwaiter delay(std::chrono::milliseconds duration) { return {duration}; }

} // namespace timers
