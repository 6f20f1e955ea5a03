#pragma once
#include <string_view>

namespace ttafel::commands {

// How the program names itself in usage lines and messages.
inline constexpr std::string_view kProgramName = "ttafel";

}  // namespace ttafel::commands
