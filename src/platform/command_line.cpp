#include "platform/command_line.h"

namespace ttafel::platform {

// TTAFEL_VERSION is given to this file alone by the build, from the project version.
std::string_view version() { return TTAFEL_VERSION; }

std::string versiontext(std::string_view program) {
    return std::string(program).append(" (ttafel) ").append(version()).append("\n");
}

}  // namespace ttafel::platform
