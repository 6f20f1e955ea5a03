// The built ttafel with arguments: it answers and leaves, without the
// hand-over block or the terminal, and writes nothing into the folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "commands/temp_folder.h"

namespace ttafel::commands {
namespace {

struct Ran {
    int status;
    std::string out;
};

// Runs ttafel with `args` in `folder`, with no hand-over block there;
// standard error goes to `errfile`.
Ran runttafel(const testing::TempFolder& folder, const std::string& args, const std::string& errfile) {
    const std::string command = "cd '" + folder.path.string() + "' && env -u VELMORA_BLOCK '" +
                                TTAFEL_BINARY_DIR + "/ttafel' " + args + " 2>'" + errfile + "' </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::size_t entries(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(TtafelBinary, ArgumentsNeverStartTheFullScreenProgram) {
    testing::TempFolder folder, errors;
    const std::string errfile = (errors.path / "stderr").string();
    const Ran help = runttafel(folder, "--help", errfile);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ttafel", 0), 0u) << help.out;
    EXPECT_EQ(entries(folder.path), 0u);  // no velmora.blk, no velinit started

    const Ran unknown = runttafel(folder, "--frobnicate", errfile);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(entries(folder.path), 0u);

    const Ran matchhelp = runttafel(folder, "match --help", errfile);
    EXPECT_EQ(matchhelp.status, 0);
    EXPECT_NE(matchhelp.out.find("--slack N"), std::string::npos);
    EXPECT_EQ(entries(folder.path), 0u);
}

TEST(TtafelBinary, ReportsAWriteThatFails) {
    testing::TempFolder folder, errors;
    const std::string errfile = (errors.path / "stderr").string();
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(runttafel(folder, "--help >/dev/full", errfile).status, 2);
}

}  // namespace
}  // namespace ttafel::commands
