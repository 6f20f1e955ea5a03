#pragma once
// Work started on a thread of its own where the system has one to spare.
#include <system_error>
#include <thread>
#include <utility>

namespace ttafel::platform {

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
