#pragma once
#include "platform/command_line.h"

namespace ttafel::commands {

// Exit statuses of the commands, as grep gives them.
inline constexpr int kStatusSuccess = 0;   // check: all usable; match: something matched
inline constexpr int kStatusNegative = 1;  // check: a file not usable; match: nothing matched
// A usage error, with the status every program gives it, or (match) a file
// that could not be read.
inline constexpr int kStatusTrouble = platform::kUsageStatus;

}  // namespace ttafel::commands
