#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// The one way work leaves the UI loop: a pure function (its own copies in, a value out, nothing shared, no
// QObject) runs on the worker (offThreadPool), and the awaiting coroutine resumes on its own thread with the
// value. What the function throws is rethrown at the co_await. The caller checks its guard after the
// co_await, as after any other.
namespace off_thread_detail {

template <typename R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};

} // namespace off_thread_detail

// The one worker this work runs on: a single thread that stays. glibc gives each thread a heap of its own, and
// a new or idle pool thread starts from a cold one: reading the 2.4 MB outbound report took 50-90 ms there
// against 20-30 ms on a thread that stays (bench_reports, this machine). One at a time is enough: reads come
// one or two at once, and each is a few milliseconds. The preference file's edits are queued here too, and rely
// on its order.
QThreadPool &offThreadPool();

template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOffThread(F work) {
    using R = std::invoke_result_t<F>;
    using Outcome = off_thread_detail::Outcome<R>;
    // The result travels as a shared pointer: a future hands out copies, and a large answer is not copied.
    auto promise = std::make_shared<QPromise<std::shared_ptr<Outcome>>>();
    QFuture<std::shared_ptr<Outcome>> done = promise->future();
    promise->start();
    offThreadPool().start([promise, work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    const std::shared_ptr<Outcome> outcome = co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

// Lets a large value go on the worker. Records share their lists and texts (atomically counted), so when the
// caller held the last reference the freeing, which grows with the tenant, leaves the UI loop, and happens on
// the thread whose heap the records came from.
template <typename T>
void releaseOffThread(T value) {
    offThreadPool().start([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}
