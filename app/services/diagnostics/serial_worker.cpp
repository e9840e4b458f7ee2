/*
 * Runs posted jobs in order on one thread and hands finished waiters back to the thread that owns
 * the worker. A job travels through jobs_ to runJobs; an awaited one then puts its coroutine in
 * finished_, and a queued resumeNext call resumes it from the owner's event loop. One mutex guards
 * both queues and the stop flag, and it is released before a job runs or a waiter resumes, since
 * either may post again.
 */
#include "services/diagnostics/serial_worker.h"

#include <QMetaObject>

#include <memory>

namespace {

// An exception leaving the thread's function would end the process, so it stops here.
void runJob(const std::function<void()> &job) {
    try {
        job();
    } catch (...) {
    }
}

} // namespace

// thread_ is the last member declared, so the mutex, condition and queues exist before runJobs
// first touches them.
SerialWorker::SerialWorker(QObject *parent) : QObject(parent), thread_([this] { runJobs(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // The thread is gone, so this one drains both queues. A resumed waiter that awaits another
    // run() posts a job; a later turn runs it here, and its finish() queues the waiter for the
    // turn after.
    for (;;) {
        std::coroutine_handle<> waiter;
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (!finished_.empty()) {
                waiter = finished_.front();
                finished_.pop_front();
            } else if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            } else {
                break;
            }
        }
        if (waiter)
            waiter.resume();
        else
            runJob(job);
    }
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialWorker::runJobs() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end the loop; jobs already queued still run first.
            if (jobs_.empty())
                return; // stopping, and nothing left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        runJob(job);
    }
}

void SerialWorker::finish(std::coroutine_handle<> waiter) {
    {
        std::lock_guard lock(mutex_);
        finished_.push_back(waiter);
    }
    QMetaObject::invokeMethod(this, &SerialWorker::resumeNext, Qt::QueuedConnection);
}

void SerialWorker::resumeNext() {
    std::coroutine_handle<> waiter;
    {
        std::lock_guard lock(mutex_);
        if (finished_.empty())
            return;
        waiter = finished_.front();
        finished_.pop_front();
    }
    // Last: the caller may end this worker.
    waiter.resume();
}

void SerialWorker::RunAwaiter::await_suspend(std::coroutine_handle<> waiter) {
    // The lambda holds its own copy of the pointer, so finish() is not reached through the
    // awaiter.
    SerialWorker *owner = worker;
    owner->post([this, owner, waiter] {
        try {
            job();
        } catch (...) {
            // Stored before finish(), so that await_resume finds it; runJob would have dropped it.
            error = std::current_exception();
        }
        owner->finish(waiter);
    });
}

bool SerialWorker::drainBlocking(std::chrono::milliseconds timeout) {
    // The worker thread would wait for itself here, so it returns at once.
    if (std::this_thread::get_id() == thread_.get_id())
        return true;
    struct Signal {
        std::mutex mutex;
        std::condition_variable done;
        bool ran = false;
    };
    // Shared, because after a timeout the marker job still runs and needs the signal when this
    // call has already returned.
    auto signal = std::make_shared<Signal>();
    post([signal] {
        std::lock_guard lock(signal->mutex);
        signal->ran = true;
        signal->done.notify_all();
    });
    std::unique_lock lock(signal->mutex);
    return signal->done.wait_for(lock, timeout, [&] { return signal->ran; });
}
