/*
 * Counts usable processors and lends threads from a shared atomic count.
 */
#include "platform/threads.h"

#include <sched.h>

#include <algorithm>

namespace ttafel::platform {

unsigned usableprocessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(1, CPU_COUNT(&mask));
    // A mask too large for cpu_set_t: the processors the system has.
    return std::max(1u, std::thread::hardware_concurrency());
}

ThreadLease ThreadBudget::lease(unsigned wanted) {
    unsigned free = free_.load(std::memory_order_relaxed);
    unsigned taken = 0;
    // A failed exchange reloads free, so the share is worked out again: 5 wanted with 3 free takes
    // 3.
    do {
        taken = std::min(free, wanted);
    } while (taken > 0 &&
             !free_.compare_exchange_weak(free, free - taken, std::memory_order_relaxed));
    return ThreadLease(*this, taken);
}

void ThreadLease::keep(unsigned threads) {
    // A lease never grows here, and an empty one returns before touching its null budget_.
    if (threads >= count_) return;
    budget_->free_.fetch_add(count_ - threads, std::memory_order_relaxed);
    count_ = threads;
}

}  // namespace ttafel::platform
