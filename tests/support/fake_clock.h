#pragma once

#include "core/utils/clock.h"

#include <QList>
#include <QPointer>

// A clock that only moves when the test says so. Installs itself for its lifetime; the timers it made
// outlive it still, never firing.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return now_; }
    ClockTimer *createTimer(QObject *owner) override;

    // Moves time forward, firing every timer that falls due on the way, in time order.
    void advance(std::chrono::milliseconds duration);

private:
    friend class FakeTimer;
    QDateTime now_;
    QList<QPointer<class FakeTimer>> timers_;
};
