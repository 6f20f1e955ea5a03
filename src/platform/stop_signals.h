#pragma once
// SIGINT and SIGTERM as requests to stop, taken by one thread that waits for
// them, instead of a handler that interrupts whatever thread is running.
#include <pthread.h>
#include <signal.h>

namespace ttafel::platform {

class StopSignals {
public:
    // Holds the two signals back from this thread and every thread it starts
    // from now on; construct it before starting any.
    StopSignals();
    // Lets them through again.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits for one of them and gives its number.
    int wait();
    // From any thread: ends the wait as a SIGTERM would.
    void interrupt();

private:
    sigset_t stops_;
    sigset_t before_;
    pthread_t waiter_;
};

}  // namespace ttafel::platform
