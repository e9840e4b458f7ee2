#include "libs/media/pipeline_strand.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace kivora::media {

namespace {

// Workers of their own: a blocked one must not hold up the process's shared pool. Never destroyed,
// so that leaving the program does not wait for a worker stuck on a stopped server.
QThreadPool &workers() {
    static auto *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(64);
        return created;
    }();
    return *pool;
}

} // namespace

struct PipelineStrand::Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    bool draining = false;

    static void drain(const std::shared_ptr<Queue> &queue) {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->work.empty()) {
                    queue->draining = false;
                    return;
                }
                next = std::move(queue->work.front());
                queue->work.pop_front();
            }
            next();
        }
    }
};

PipelineStrand::PipelineStrand() : queue_(std::make_shared<Queue>()) {}

void PipelineStrand::post(std::function<void()> work) const {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->work.push_back(std::move(work));
        if (queue_->draining)
            return;
        queue_->draining = true;
    }
    workers().start([queue = queue_] { Queue::drain(queue); });
}

} // namespace kivora::media
