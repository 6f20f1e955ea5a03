#include "platform/command_line.h"

namespace ttafel::platform {

// TTAFEL_VERSION is given to this file alone by the build, from the project version.
std::string_view version() { return TTAFEL_VERSION; }

std::string versiontext(std::string_view program) {
    return std::string(program).append(" (ttafel) ").append(version()).append("\n");
}

std::optional<std::string> helporversion(int argc, char** argv, std::string_view program,
                                         std::string_view usage, std::string_view help) {
    if (argc != 2) return std::nullopt;
    if (argv[1] == kHelpOption) return std::string(usage).append(help);
    if (argv[1] == kVersionOption) return versiontext(program);
    return std::nullopt;
}

}  // namespace ttafel::platform
