#pragma once

namespace ttafel::commands {

// Exit statuses of the commands, as grep gives them.
inline constexpr int kStatusSuccess = 0;   // check: all usable; match: something matched
inline constexpr int kStatusNegative = 1;  // check: a file not usable; match: nothing matched
inline constexpr int kStatusTrouble = 2;   // a usage error, or (match) a file that could not be read

}  // namespace ttafel::commands
