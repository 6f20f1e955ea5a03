/*
 * Blocks SIGINT and SIGTERM so that they stay pending until sigwait takes them.
 */
#include "platform/stop_signals.h"

namespace ttafel::platform {

StopSignals::StopSignals() : waiter_(pthread_self()) {
    sigemptyset(&stops_);
    sigaddset(&stops_, SIGINT);
    sigaddset(&stops_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops_, &before_);
}

StopSignals::~StopSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

int StopSignals::wait() {
    int signal = 0;
    while (sigwait(&stops_, &signal) != 0) {
    }
    return signal;
}

// Aimed at the constructing thread, which must therefore be the one that calls wait().
void StopSignals::interrupt() { pthread_kill(waiter_, SIGTERM); }

}  // namespace ttafel::platform
