// The command-line conventions of velinit, velmenu and velmora-db: --help on
// standard output with status 0, --version, and a command line that is not
// understood giving the usage on standard error, status 2, and nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "run_program.h"

namespace ttafel::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory that is handed to every program run, so that a file written
// there by mistake can be noticed.
class ToolCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        dir = fs::temp_directory_path() / ("ttafel-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Removes the directory with whatever a failed test left in it.
    void TearDown() override { fs::remove_all(dir); }
    bool diremptyafter() const { return fs::is_empty(dir); }

    fs::path dir;
};

constexpr const char* kPrograms[] = {"velinit", "velmenu", "velmora-db"};

TEST_F(ToolCommandLineTest, HelpAndVersionGoToStandardOutput) {
    // Copying each name into a std::string lets it be joined to "usage: " with a plus sign.
    for (std::string program : kPrograms) {
        SCOPED_TRACE(program);
        ProgramRun help = runbuilt(program, {"--help"}, dir);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage: " + program)) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        ProgramRun version = runbuilt(program, {"--version"}, dir);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, platform::versiontext(program));
        EXPECT_EQ(version.err, "");
        EXPECT_TRUE(diremptyafter());
    }
    // The runs above compare the output with versiontext itself, so a wrong format there would go
    // unnoticed. This line pins the format down with literal text.
    EXPECT_EQ(platform::versiontext("velinit"), "velinit (ttafel) " + std::string(platform::version()) + "\n");
}

TEST_F(ToolCommandLineTest, ACommandLineNotUnderstoodGivesTheUsageAndWritesNothing) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string usage;  // the start of the usage on standard error
    };
    // Help combined with another option counts as not understood. An error before a command is
    // known gives the general usage, and one after a known command gives that command's own, as
    // "create --bogus" shows.
    const Case cases[] = {
        {"velinit", {"--bogus"}, "usage: velinit"},
        {"velinit", {"--write-only", "extra"}, "usage: velinit"},
        {"velinit", {"--help", "--write-only"}, "usage: velinit"},
        {"velmenu", {"-x"}, "usage: velmenu"},
        {"velmora-db", {}, "usage: velmora-db COMMAND"},
        {"velmora-db", {"--bogus"}, "usage: velmora-db COMMAND"},
        {"velmora-db", {"bogus"}, "usage: velmora-db COMMAND"},
        {"velmora-db", {"create", "--bogus"}, "usage: velmora-db create"},
        {"velmora-db", {"dump", "--bogus", "FILE"}, "usage: velmora-db dump"},
        {"velmora-db", {"generate", "5", "--bogus"}, "usage: velmora-db generate"},
        {"velmora-db", {"import", "family.ged", "--bogus"}, "usage: velmora-db import"},
    };
    for (const Case& c : cases) {
        // The row without arguments has no first element to read, so the trace uses an empty text
        // there.
        SCOPED_TRACE(c.program + " " + (c.args.empty() ? "" : c.args[0]));
        ProgramRun run = runbuilt(c.program, c.args, dir);
        EXPECT_EQ(run.status, platform::kUsageStatus);
        EXPECT_EQ(run.out, "");
        // The usage may stand anywhere in the error output, which leaves room for a message ahead
        // of it.
        EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
        // The directory is shared by all rows, so a file left by one row makes the later rows fail
        // too; the first failure names the culprit.
        EXPECT_TRUE(diremptyafter());
    }
}

TEST_F(ToolCommandLineTest, EachDatabaseCommandHasItsOwnHelp) {
    for (std::string command : {"create", "dump", "generate", "import"}) {
        // Help comes after another valid option here and still wins: the command prints its usage,
        // ends with status 0 and creates nothing.
        ProgramRun run = runbuilt("velmora-db", {command, "--dir", ".", "--help"}, dir);
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(run.out.starts_with("usage: velmora-db " + command)) << run.out;
        EXPECT_TRUE(diremptyafter()) << command;
    }
}

}  // namespace
}  // namespace ttafel::testing
