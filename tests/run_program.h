#pragma once
// Running one of the built programs outside a terminal, as from a shell.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ttafel::testing {

struct ProgramRun {
    int status = -1;  // the exit status; 128 + the signal for a program killed by one
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the program `name` of the build folder with `args` in `dir`, its
// standard input empty and without VELMORA_BLOCK in its environment.
ProgramRun runbuilt(std::string_view name, const std::vector<std::string>& args,
                    const std::filesystem::path& dir);

}  // namespace ttafel::testing
