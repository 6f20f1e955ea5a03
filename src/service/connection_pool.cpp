/*
 * Runs queued connections on threads: several workers serve one bounded line, and a single thread
 * serves the line for those that found it full. One mutex guards both lines and the ending flag.
 * enqueue blocks its caller when both are full.
 */
#include "service/connection_pool.h"

#include <algorithm>

namespace ttafel::service {

ConnectionPool::ConnectionPool(int workers, int queued) : bound_(static_cast<std::size_t>(std::max(queued, 1))) {
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { work(served_); });
    refuser_ = std::thread([this] { work(refused_); });
}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> connection) {
    std::unique_lock lock(mutex_);
    Line& line = served_.waiting.size() < bound_ ? served_ : refused_;
    line.room.wait(lock, [&] { return line.waiting.size() < bound_; });
    line.waiting.push_back(std::move(connection));
    line.ready.notify_one();
}

// A second call returns at once, so the destructor may follow an explicit shutdown.
void ConnectionPool::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        if (ending_) return;
        ending_ = true;
    }
    served_.ready.notify_all();
    refused_.ready.notify_all();
    for (std::thread& t : workers_) t.join();
    refuser_.join();
}

void ConnectionPool::work(Line& line) {
    for (;;) {
        std::function<void()> connection;
        {
            std::unique_lock lock(mutex_);
            line.ready.wait(lock, [&] { return !line.waiting.empty() || ending_; });
            // Checked after waking, so waiting connections still run before the thread ends.
            if (line.waiting.empty()) return;
            connection = std::move(line.waiting.front());
            line.waiting.pop_front();
            line.room.notify_one();
        }
        // Run without the lock, so others can queue meanwhile.
        connection();
    }
}

}  // namespace ttafel::service
