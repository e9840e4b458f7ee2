#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>

namespace task_test {

// Runs a task to its end from a plain test function (tests only: it spins the event loop).
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 30000) {
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T> &o, std::exception_ptr &e, bool &d) -> QCoro::Task<void> {
        try {
            o.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), out, error, done);
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done)
        throw std::runtime_error("task timed out");
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline void await(QCoro::Task<void> task, int timeoutMs = 30000) {
    await(
        [](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)),
        timeoutMs);
}

// Awaits a read on the worker, taking only the worker's hand-over from the loop: timers and animation frames
// of the page are not part of a refresh, and would otherwise run inside its time (benchmarks).
template <typename T>
T awaitWorker(QCoro::Task<T> task) {
    std::optional<T> out;
    bool failed = false;
    auto wait = [&out, &failed](QCoro::Task<T> work) -> QCoro::Task<void> {
        try {
            out.emplace(co_await std::move(work));
        } catch (...) {
            failed = true;
        }
    };
    QCoro::Task<void> waiting = wait(std::move(task));
    while (!out && !failed) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        QThread::yieldCurrentThread();
    }
    if (failed)
        throw std::runtime_error("the worker's read failed");
    return std::move(*out);
}

} // namespace task_test
