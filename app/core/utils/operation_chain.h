#pragma once

#include <QCoroTask>
#include <QObject>

#ifndef Q_MOC_RUN // moc cannot parse the coroutine header
#include <coroutine>
#endif
#include <deque>
#include <functional>

// Runs queued operations one after another. Each caller awaits its own operation's result
// (or exception); a failed operation does not stop the ones queued behind it.
class OperationChain : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation) {
        Turn turn{this};
        co_await turn;
        TurnRelease release{this};
        co_return co_await operation();
    }

    bool isBusy() const { return busy_; }
    size_t waitingCount() const { return waiters_.size(); }

private:
    struct Turn {
        OperationChain *chain;
        bool await_ready() const noexcept { return chain->tryEnter(); }
        void await_suspend(std::coroutine_handle<> waiter) { chain->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    struct TurnRelease {
        OperationChain *chain;
        ~TurnRelease() { chain->release(); }
    };

    bool tryEnter();
    void release();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};
