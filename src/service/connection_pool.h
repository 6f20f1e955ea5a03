#pragma once
// The threads that serve connections: a fixed number of workers take them
// from a queue of bounded length. A connection that finds the queue full goes
// to a thread of its own that answers every request on it at once with "busy"
// (503), so that a flood of connections is refused quickly instead of making
// everyone wait; when even that thread is behind, accepting waits and the
// system queues the connections.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ttafel::service {

class ConnectionPool {
public:
    ConnectionPool(int workers, int queued);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Serves the connection on a worker, or refuses it if the queue is full.
    void enqueue(std::function<void()> connection);
    // Serves every connection already taken, then ends the threads.
    void shutdown();
    // Whether the calling thread is the one that refuses connections.
    bool refusing() const { return std::this_thread::get_id() == refuser_.get_id(); }

private:
    struct Line {
        std::deque<std::function<void()>> waiting;
        std::condition_variable ready;  // something waits, or the pool ends
        std::condition_variable room;   // the line is shorter than its bound
    };
    void work(Line& line);

    std::size_t bound_;
    std::mutex mutex_;
    bool ending_ = false;
    Line served_, refused_;
    std::vector<std::thread> workers_;
    std::thread refuser_;
};

}  // namespace ttafel::service
