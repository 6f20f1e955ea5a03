/*
 * Checks a budget of threads shared out through leases, and the count of processors it rests on. A
 * lease gets what is free, down to none, and its destructor, a smaller keep or a new assignment
 * gives threads back.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ttafel::platform {
namespace {

TEST(ThreadBudget, LendsWhatIsFreeAndTakesItBackWhenTheLeaseEnds) {
    ThreadBudget budget(5);
    {
        ThreadLease first = budget.lease(3);
        EXPECT_EQ(first.count(), 3u);
        ThreadLease second = budget.lease(3);
        EXPECT_EQ(second.count(), 2u);  // only two were left
        EXPECT_EQ(budget.lease(1).count(), 0u);
        second.keep(1);  // one of them not needed after all
        EXPECT_EQ(budget.free(), 1u);
        // The three threads pass to the new lease, and the old one must be left with none, or they
        // would be given back twice. With 3, 1 and 1 held at the end, all five are out.
        ThreadLease moved = std::move(first);
        EXPECT_EQ(first.count(), 0u);
        first = budget.lease(4);  // the one given back
        EXPECT_EQ(first.count(), 1u);
        EXPECT_EQ(budget.free(), 0u);
    }
    EXPECT_EQ(budget.free(), 5u);
}

TEST(ThreadBudget, ManyThreadsLeasingAtOnceNeverHoldMoreThanTheBudget) {
    ThreadBudget budget(3);
    std::atomic<int> held{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const ThreadLease lease = budget.lease(2);
                // Adding gives the new total in one step. The loop then raises the maximum, and a
                // failed exchange reloads m for another try. The count goes up after a lease is
                // granted and down before it ends, so it can't exceed what is really lent.
                const int now = held += static_cast<int>(lease.count());
                for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
                }
                held -= static_cast<int>(lease.count());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_LE(most, 3);
    EXPECT_EQ(budget.free(), 3u);
}

TEST(UsableProcessors, FollowTheAffinityMask) {
    // On a thread of its own, whose mask the test may narrow.
    unsigned one = 0, all = 0;
    std::thread([&] {
        all = usableprocessors();
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
        // Processor 0 may be outside the mask, so the first one allowed is looked for.
        int first = 0;
        while (!CPU_ISSET(first, &mask)) ++first;
        CPU_ZERO(&mask);
        CPU_SET(first, &mask);
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
        one = usableprocessors();
    }).join();
    EXPECT_EQ(one, 1u);
    EXPECT_GE(all, 1u);
    EXPECT_EQ(ThreadBudget::sparethreads(), all - 1);
}

}  // namespace
}  // namespace ttafel::platform
