#include "service/worker_pool.h"

#include <algorithm>
#include <chrono>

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
        waitingjobs_.store(waiting_.size(), std::memory_order_relaxed);
    }
    // A worker looking for work takes it without being woken.
    if (spinning_ == 0) ready_.notify_one();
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
        std::function<void()> job;
        spin();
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

}  // namespace ttafel::service

namespace ttafel::service {

void WorkerPool::spin() {
    constexpr int kMostSpinning = 2;
    constexpr auto kSpin = std::chrono::microseconds(50);
    if (spinning_.fetch_add(1) < kMostSpinning) {
        const auto end = std::chrono::steady_clock::now() + kSpin;
        for (unsigned i = 1; waitingjobs_.load(std::memory_order_relaxed) == 0; ++i) {
            __builtin_ia32_pause();
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= end) break;
        }
    }
    spinning_.fetch_sub(1);
}

}  // namespace ttafel::service
