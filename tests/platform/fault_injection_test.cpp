/*
 * Drives a file system wrapper that counts the operations passing through it and fails the one
 * whose number it was given; number 0 fails none. Each test repeats one fixed sequence of calls
 * with the failing number moved along, and compares a string of step letters, or the files left on
 * disk, with what that number should give. The real files live in a temporary folder made for each
 * test.
 */
#include "platform/doubles/fault_injection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/doubles/scripted.h"

namespace ttafel::platform {
namespace {

class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "faults-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
        dir = mkdtemp(templ.data());
        std::ofstream(dir / "R.DAT", std::ios::binary) << "AAAABBBB";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs open, read, write, close of R.DAT and then creates and writes OUT.TXT,
    // failing operation `k`; gives which steps succeeded.
    std::string session(std::int64_t k, FaultyFileSystem*& seen) {
        // A new wrapper for each session starts the count again at 1. It replaces the last one, so
        // a pointer given by an earlier session is no longer valid.
        fs = std::make_unique<FaultyFileSystem>(base, k);
        seen = fs.get();
        std::string steps;
        auto f = fs->openrecords("R.DAT  ", 4, Access::ReadWrite);
        steps += f ? 'o' : '-';
        // Without a file the later steps cannot run, so the string ends at this dash.
        if (!f) return steps;
        std::uint8_t rec[4];
        steps += f->read(1, rec) == 4 ? 'r' : '-';
        const std::uint8_t data[4] = {'C', 'C', 'C', 'C'};
        steps += f->write(2, data) ? 'w' : '-';
        steps += f->close() ? 'c' : '-';
        auto out = fs->openoutput("OUT.TXT");
        steps += out ? 'O' : '-';
        if (!out) return steps;
        steps += out->write("x") ? 'W' : '-';
        steps += out->close() ? 'C' : '-';
        return steps;
    }

    std::filesystem::path dir;
    DirectoryFileSystem base{""};
    std::unique_ptr<FaultyFileSystem> fs;
};

TEST_F(FaultInjectionTest, EachOperationCanBeMadeToFailInTurn) {
    // The folder exists only once SetUp has run, so the base declared with an empty path is
    // replaced here.
    base = DirectoryFileSystem(dir.string());
    FaultyFileSystem* seen = nullptr;
    EXPECT_EQ(session(0, seen), "orwcOWC");
    EXPECT_EQ(seen->operations(), 7);
    EXPECT_FALSE(seen->failed());
    EXPECT_EQ(seen->log().front(), "open R.DAT");

    // Entry k - 1 belongs to failing operation k. With k = 2 the read fails but the session goes
    // on, giving "o-wcOWC"; with k = 5 the second open fails and ends it at "orwc-".
    const char* expected[] = {"-", "o-wcOWC", "or-cOWC", "orw-OWC", "orwc-", "orwcO-C", "orwcOW-"};
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(session(k, seen), expected[k - 1]) << "failing operation " << k;
        EXPECT_TRUE(seen->failed());
    }
}

TEST_F(FaultInjectionTest, AnAppendingFileFailsAtItsOpenWriteOrClose) {
    base = DirectoryFileSystem(dir.string());
    const char* expected[] = {"owc", "-", "o-c", "ow-"};
    for (int k = 0; k <= 3; ++k) {
        FaultyFileSystem faulty(base, k);
        std::string steps;
        auto out = faulty.openappend("TOKENS.CSV");
        steps += out ? 'o' : '-';
        if (out) {
            steps += out->write("x") ? 'w' : '-';
            steps += out->close() ? 'c' : '-';
        }
        EXPECT_EQ(steps, expected[k]) << "failing operation " << k;
    }
}

TEST_F(FaultInjectionTest, AReplacementFailingAtAnyStepLeavesTheOldFile) {
    base = DirectoryFileSystem(dir.string());
    const char* steps[] = {"replace R.DAT", "write R.DAT", "commit R.DAT"};
    for (int k = 1; k <= 3; ++k) {
        FaultyFileSystem faulty(base, k);
        auto file = faulty.openreplacement("R.DAT");
        // The object is there even when k = 1 fails the opening; the failure then shows in the
        // write, and && skips the commit.
        EXPECT_FALSE(file->write("CCCC") && file->commit()) << "failing operation " << k;
        EXPECT_FALSE(file->problem().empty());
        EXPECT_EQ(faulty.log().back(), steps[k - 1]);
        std::ifstream in(dir / "R.DAT", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "AAAABBBB");
        // The replacement object is still alive here, so its unfinished file must already be gone
        // without waiting for the destructor.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
}

}  // namespace
}  // namespace ttafel::platform
