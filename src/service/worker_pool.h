#pragma once
// The threads that do the routes' work: a fixed number of workers take jobs
// from a queue of bounded length. A job that finds the queue full is refused
// at once, so that a flood of requests is answered "busy" quickly instead of
// making everyone wait.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace ttafel::service {

class WorkerPool {
public:
    WorkerPool(int workers, int queued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the job on a worker; false, and the job is not run, when `queued`
    // jobs already wait.
    [[nodiscard]] bool enqueue(std::function<void()> job);
    // Runs every job already taken, then ends the threads.
    void shutdown();

private:
    void work();

    std::size_t bound_;
    std::mutex mutex_;  // guards the two below
    bool ending_ = false;
    std::deque<std::function<void()>> waiting_;
    // One for each job waiting, and one for each worker once the pool ends.
    // Unlike a condition variable's, taking one does not contend for the
    // mutex with the thread that gave it.
    std::counting_semaphore<> jobs_{0};
    std::vector<std::thread> workers_;
};

}  // namespace ttafel::service
