#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Runs jobs one after another, in the order they were posted, on a thread of its own, so file
// work never stalls the UI thread. Awaiting callers resume on the thread that owns the worker.
class SerialWorker : public QObject {
    Q_OBJECT
public:
    explicit SerialWorker(QObject *parent = nullptr);
    // Runs every job already posted, then stops the thread. Callers still waiting resume here: no later
    // turn of the owner's loop may come for them (the application ends), and a caller left suspended is
    // never freed. What they post meanwhile runs here too.
    ~SerialWorker() override;

    // Queues a job without waiting for it. Exceptions escaping the job are dropped.
    void post(std::function<void()> job);

    struct RunAwaiter {
        SerialWorker *worker;
        std::function<void()> job;
        std::exception_ptr error = nullptr;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const {
            if (error)
                std::rethrow_exception(error);
        }
    };

    // auto step = worker.run(job); co_await step; — queues the job and resumes once it has run,
    // rethrowing what it threw. Keep the awaiter in a variable: it must outlive the job, and g++ 12
    // would destroy this aggregate twice as a temporary of the co_await (CONVENTIONS.md).
    RunAwaiter run(std::function<void()> job) { return RunAwaiter{this, std::move(job)}; }

    // Blocks until every job posted so far has run, or the timeout passes; true when drained.
    // Only for paths that cannot return to the event loop (the process is about to end).
    bool drainBlocking(std::chrono::milliseconds timeout);

private:
    void runJobs();
    // Marks a waiter's job done and has it resumed on the owner's thread.
    void finish(std::coroutine_handle<> waiter);
    void resumeNext();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    // Waiters whose jobs have run, in that order, until resumed.
    std::deque<std::coroutine_handle<>> finished_;
    bool stopping_ = false;
    std::thread thread_;
};
