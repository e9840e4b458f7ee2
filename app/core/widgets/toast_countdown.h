#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <optional>

class ClockTimer;

// A toast's remaining time on the application clock: runs from 0 to 1 over its duration, can be
// held where it is and continued for the rest of its time.
class ToastCountdown : public QObject {
    Q_OBJECT
public:
    ToastCountdown(std::chrono::milliseconds duration, QObject *parent);

    void start();
    // Holds the countdown where it is; also the way to stop it for good.
    void pause();
    // Continues for the rest of the time, unless the countdown has completed.
    void resume();

    // 0 at the start, 1 when the time is up.
    qreal progress() const;
    bool isRunning() const { return runningSince_.has_value(); }
    bool isCompleted() const { return completed_; }
    std::chrono::milliseconds remaining() const;

Q_SIGNALS:
    void completed();

private:
    std::chrono::milliseconds elapsed() const;

    std::chrono::milliseconds duration_;
    std::chrono::milliseconds elapsedBeforeRun_{0};
    std::optional<QDateTime> runningSince_;
    ClockTimer *timer_;
    bool completed_ = false;
};
