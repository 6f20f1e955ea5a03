#include "service/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace ttafel::service {

namespace {

// Workers that look for the next job for a moment after each, and how long:
// under load a request then starts without a sleeping thread woken for it.
constexpr int kMostLooking = 2;
constexpr auto kLookingTime = std::chrono::microseconds(50);

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

WorkerPool::WorkerPool(int workers, int queued) : bound_(static_cast<std::size_t>(std::max(queued, 1))) {
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::enqueue(std::function<void()> job) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (ending_ || waiting_.size() >= bound_) return false;
        waiting_.push_back(std::move(job));
        waitingjobs_.store(waiting_.size(), std::memory_order_relaxed);
        // Each worker looking takes a job without being woken, once it has looked.
        wake = waiting_.size() > static_cast<std::size_t>(looking_.load());
    }
    if (wake) ready_.notify_one();
    return true;
}

void WorkerPool::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        if (ending_) return;
        ending_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::work() {
    for (;;) {
        lookforjob();
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return !waiting_.empty() || ending_; });
            if (waiting_.empty()) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            waitingjobs_.store(waiting_.size(), std::memory_order_relaxed);
        }
        job();
    }
}

void WorkerPool::lookforjob() {
    if (looking_.fetch_add(1) < kMostLooking) {
        const auto end = std::chrono::steady_clock::now() + kLookingTime;
        for (unsigned i = 1; waitingjobs_.load(std::memory_order_relaxed) == 0; ++i) {
            pause();
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= end) break;
        }
    }
    // It takes the lock next, and with it any job enqueued while it was counted.
    looking_.fetch_sub(1);
}

}  // namespace ttafel::service
