#pragma once
// Threads that work beside their caller's: one budget for the process, which
// every piece of work that wants threads borrows from, so that however many
// run at once (a server's imports) they start no more threads together than
// the processors the process may run on can run.
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace ttafel::platform {

// The processors the process may run on (its affinity mask), at least one.
unsigned usableprocessors();

class ThreadBudget;

// Threads borrowed from a budget, given back when the lease ends.
class ThreadLease {
  public:
    ThreadLease() = default;
    ThreadLease(ThreadLease&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    ThreadLease& operator=(ThreadLease other) noexcept {
        std::swap(budget_, other.budget_);
        std::swap(count_, other.count_);
        return *this;
    }
    ~ThreadLease() { keep(0); }

    unsigned count() const { return count_; }
    // Gives back all but `threads` of them.
    void keep(unsigned threads);

  private:
    friend class ThreadBudget;
    ThreadLease(ThreadBudget& budget, unsigned count) : budget_(&budget), count_(count) {}

    ThreadBudget* budget_ = nullptr;
    unsigned count_ = 0;
};

class ThreadBudget {
  public:
    // `threads`: the most that may work at once beside their callers.
    explicit ThreadBudget(unsigned threads) : free_(threads) {}
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

    // The budget of a process that does one thing at a time: a thread for
    // each processor it may run on besides the one its caller runs on.
    static unsigned sparethreads() { return usableprocessors() - 1; }

    // As many threads as are free, up to `wanted`; none when none are.
    ThreadLease lease(unsigned wanted);
    unsigned free() const { return free_.load(std::memory_order_relaxed); }

  private:
    friend class ThreadLease;
    std::atomic<unsigned> free_;
};

// Starts `work` on `thread`, unless a thread was refused before: a system
// without threads to spare has the work done where it is asked for.
template <class Work>
bool startworker(std::thread& thread, bool& refused, Work work) {
    if (refused) return false;
    try {
        thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        refused = true;
    }
    return !refused;
}

}  // namespace ttafel::platform
