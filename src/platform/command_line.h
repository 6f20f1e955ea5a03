#pragma once
// What the command lines of all the programs have in common: --help and
// --version, and the exit status of a command line that is not understood
// (its usage then goes to standard error and nothing else is done).
#include <optional>
#include <string>
#include <string_view>

namespace ttafel::platform {

inline constexpr int kUsageStatus = 2;

inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";

// The version of the programs: the project version of the build.
std::string_view version();

// What `PROGRAM --version` prints: "velinit (ttafel) 1.0" and a line end.
std::string versiontext(std::string_view program);

// What a command line of --help or --version alone prints on standard output:
// the usage followed by `help` (what the program does, its options), or the
// version text of `program`; nothing for any other command line.
std::optional<std::string> helporversion(int argc, char** argv, std::string_view program,
                                         std::string_view usage, std::string_view help);

}  // namespace ttafel::platform
