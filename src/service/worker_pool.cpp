/*
 * Passes jobs to worker threads through a locked queue, with a semaphore to wake them. A job is
 * queued before its permit is released, so a worker that wakes to an empty queue knows the pool is
 * ending.
 */
#include "service/worker_pool.h"

#include <algorithm>

namespace ttafel::service {

WorkerPool::WorkerPool(int workers, int queued) : bound_(static_cast<std::size_t>(std::max(queued, 1))) {
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::enqueue(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (ending_ || waiting_.size() >= bound_) return false;
        waiting_.push_back(std::move(job));
    }
    jobs_.release();
    return true;
}

void WorkerPool::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        // The destructor calls in again after an explicit shutdown, and a thread cannot be joined
        // twice.
        if (ending_) return;
        ending_ = true;
    }
    // One more for each worker: once the jobs are taken, each finds none and ends.
    jobs_.release(static_cast<std::ptrdiff_t>(workers_.size()));
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::work() {
    for (;;) {
        jobs_.acquire();
        std::function<void()> job;
        {
            const std::lock_guard lock(mutex_);
            if (waiting_.empty()) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Run outside the lock, so other workers and enqueue are not held up.
        job();
    }
}

}  // namespace ttafel::service
