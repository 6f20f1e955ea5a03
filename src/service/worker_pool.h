#pragma once
// The threads that do the routes' work: a fixed number of workers take jobs
// from a queue of bounded length. A job that finds the queue full is refused
// at once, so that a flood of requests is answered "busy" quickly instead of
// making everyone wait. A worker that has finished a job looks for the next
// for a moment before it sleeps.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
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
    // A moment's look for a job before the worker takes the lock, and sleeps
    // if there is none.
    void lookforjob();

    std::size_t bound_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a job waits, or the pool ends
    bool ending_ = false;
    std::deque<std::function<void()>> waiting_;
    std::atomic<std::size_t> waitingjobs_ = 0;  // waiting_.size(), to look at without the lock
    std::atomic<int> looking_ = 0;              // workers in lookforjob()
    std::vector<std::thread> workers_;
};

}  // namespace ttafel::service
