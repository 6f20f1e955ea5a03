#pragma once
#include <string_view>

namespace ttafel::commands {

// How the program names itself in usage lines and messages.
inline constexpr std::string_view kProgramName = "ttafel";

// The version of this build.
std::string_view versiontext();

}  // namespace ttafel::commands
