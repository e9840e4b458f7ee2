#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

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

} // namespace task_test
