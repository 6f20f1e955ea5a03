#pragma once
#include <unistd.h>

namespace ttafel::platform {

// Closes `fd` unless it is closed already and marks it closed; false when the
// close failed (data the system still held may not have reached the file).
inline bool closedescriptor(int& fd) {
    if (fd < 0) return true;
    const bool ok = ::close(fd) == 0;
    fd = -1;
    return ok;
}

}  // namespace ttafel::platform
