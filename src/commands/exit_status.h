#pragma once
#include <string_view>

#include "platform/command_line.h"

namespace ttafel::commands {

// Exit statuses of the commands, as grep gives them.
inline constexpr int kStatusSuccess = 0;   // check: all usable; match: something matched
inline constexpr int kStatusNegative = 1;  // check: a file not usable; match: nothing matched
// A usage error, with the status every program gives it, or a file that
// could not be used.
inline constexpr int kStatusTrouble = platform::kUsageStatus;

// The one rule of check and match, as their help ends.
inline constexpr std::string_view kTafelStatusHelp =
    "\n"
    "Exit status: 0 when the answer is yes (check: every file is usable for\n"
    "matching; match: a line matched), 1 when it is no (check: a file is not;\n"
    "match: nothing matched), 2 on a usage error or when a file could not be used:\n"
    "not found or unreadable, a dangling link, a directory without files ending in\n"
    ".tt, for match also MINE not usable, no other file, or a file of theirs that\n"
    "is no Tiny Tafel. Each file not used is named on standard error; the others\n"
    "are still read and reported.\n";

}  // namespace ttafel::commands
