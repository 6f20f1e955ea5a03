/*
 * Checks output to files, to commands that take it on their input, and to the named printer and
 * serial devices. Most tests open a channel, write, close it and then read back what arrived in a
 * temporary folder; the reading comes after close because a channel may hold text back until then.
 * Failures are brought about with real means: a file size limit, a full device and a command that
 * ends early. The device table is also checked on its own, with its defaults and its settings from
 * the environment.
 */
#include "platform/output_channels.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/doubles/scripted.h"

namespace ttafel::platform {
namespace {

class OutputChannels : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "output-XXXXXX").string();
        dir = mkdtemp(templ.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    // Reads the file's bytes unchanged. A missing file gives an empty text, just as an empty one
    // does.
    std::string contents(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir;
};

TEST_F(OutputChannels, FileIsCreatedOrReplacedNeverAppendedTo) {
    // The old text has 26 characters and the new one 6, so a file that was overwritten but not cut
    // would show the old tail.
    std::ofstream(at("DEMO.TT")) << "an older and longer report";
    auto out = openpath(at("DEMO.TT"));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("\rN Pat"));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(contents("DEMO.TT"), "\rN Pat");

    EXPECT_FALSE(openpath(at("no/such/dir/DEMO.TT")));
}

// Lines of every length from 1 to 99 characters, well past the file's buffer.
std::vector<std::string> manylines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 4000; ++i)
        lines.push_back(
            std::string(static_cast<std::size_t>(i % 99 + 1), static_cast<char>('a' + i % 26)) +
            "\r\n");
    lines.push_back(std::string(100000, 'z'));  // one write longer than the buffer
    return lines;
}

TEST_F(OutputChannels, FileHoldsEveryWriteInOrderOnceClosed) {
    auto out = openpath(at("DEMO.TT"));
    ASSERT_TRUE(out);
    std::string expected;
    for (const std::string& line : manylines()) {
        EXPECT_TRUE(out->write(line));
        expected += line;
    }
    EXPECT_TRUE(out->close());
    EXPECT_EQ(contents("DEMO.TT"), expected);
}

// A file that cannot grow (a full disk) refuses a write; once it can, repeating
// the refused write leaves every byte in the file once, in order.
TEST_F(OutputChannels, FileWriteRefusedWhenFullSucceedsWhenRepeated) {
    const std::string path = at("DEMO.TT");
    // Runs in the child process of EXPECT_EXIT, so the size limit and the ignored signal do not
    // touch the other tests. The exit status tells what went wrong: 2 for a repeated write that
    // failed, 3 for a failed close or no refusal at all, 4 for wrong contents.
    auto fillthenrepeat = [&] {
        // Writing past the limit raises SIGXFSZ, which would end the process; ignored, it lets the
        // write fail with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        // Only the soft limit is lowered, so it may be raised again later without privileges. The
        // lines come to 306820 bytes, so 70000 is reached among the short ones.
        small.rlim_cur = 70000;
        setrlimit(RLIMIT_FSIZE, &small);
        auto out = openpath(path);
        std::string expected;
        bool refused = false;
        for (const std::string& line : manylines()) {
            if (!out->write(line)) {
                refused = true;
                setrlimit(RLIMIT_FSIZE, &limit);
                if (!out->write(line)) _exit(2);
            }
            // The line is added once, whether or not it was refused first: a refused write must
            // leave nothing behind that its repetition would double.
            expected += line;
        }
        if (!out->close() || !refused) _exit(3);
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        _exit(s.str() == expected ? 0 : 4);
    };
    EXPECT_EXIT(fillthenrepeat(), ::testing::ExitedWithCode(0), "");
}

TEST_F(OutputChannels, AFullDeviceFailsTheWrite) {
    // This device opens normally but answers every write with "no space left". The text has just
    // 15 bytes, and still it is write, not close, that must report the failure.
    auto out = openpath("/dev/full");
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->write("N Pat Example\r\n"));
}

TEST_F(OutputChannels, SpoolerGetsTheOutputOnItsInput) {
    // With an empty path the output goes to the command. tee copies its input to the file, which
    // is read right after close, so close has to wait for the command to end.
    auto out = opentarget(DeviceTarget{"", {"tee", at("spooled")}});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("N Pat\r\n"));
    EXPECT_TRUE(out->write("\f"));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(contents("spooled"), "N Pat\r\n\f");
}

TEST_F(OutputChannels, SpoolerThatEndsWithoutTheOutputIsAFailure) {
    // The command starts, so opening succeeds, and the failure shows in write and close. A command
    // that doesn't exist, or a target with neither path nor command, is refused on opening.
    auto out = opentarget(DeviceTarget{"", {"false"}});
    ASSERT_TRUE(out);
    // More than a pipe holds: the write finds the reader gone (and the program survives).
    EXPECT_FALSE(out->write(std::string(1 << 20, 'x')));
    EXPECT_FALSE(out->close());

    EXPECT_FALSE(opentarget(DeviceTarget{"", {"ttafel-no-such-spooler"}}));
    EXPECT_FALSE(opentarget(DeviceTarget{}));
}

TEST(DeviceTable, OnlyTheFourDeviceNamesAreDevices) {
    DeviceTable table = systemdevices();
    // find gives the address of the entry inside this table, so the pointer is good only as long
    // as the table. Blanks after the name are ignored, but its case and colon count.
    EXPECT_EQ(table.find("LPT1:"), &table.lpt1);
    EXPECT_EQ(table.find("LPT2:"), &table.lpt2);
    EXPECT_EQ(table.find("COM1:"), &table.com1);
    EXPECT_EQ(table.find("COM2: "), &table.com2);
    for (const char* name : {"lpt1:", "LPT1", "LPT3:", "SCRN:", "PRN", ""}) {
        EXPECT_EQ(table.find(name), nullptr) << name;
    }
    EXPECT_EQ(table.lpt1.command, (std::vector<std::string>{"lp", "-s"}));
    EXPECT_EQ(table.com1.path, "/dev/ttyS0");
}

TEST(DeviceTable, EnvironmentSetsADevicesPath) {
    Environment environment;
    environment.set("TTAFEL_LPT2", "/tmp/printer.out");
    environment.set("TTAFEL_COM1", "");
    DeviceTable table = devicesfromenvironment(environment);
    // A path from the environment also clears the device's command, so the output has one
    // destination.
    EXPECT_EQ(table.lpt2.path, "/tmp/printer.out");
    EXPECT_TRUE(table.lpt2.command.empty());
    EXPECT_EQ(table.com1.path, "/dev/ttyS0");  // empty: the default stays
}

TEST_F(OutputChannels, SameFileSeesThroughCaseAndDevices) {
    std::ofstream(at("demo.nam")) << "N";
    PosixFileSystem fs(DeviceTable{});
    // devices() gives access to the file system's own table, so this changes where LPT1: leads
    // from here on.
    fs.devices().lpt1.path = at("demo.nam");
    EXPECT_TRUE(fs.samefile(at("DEMO.NAM      "), at("demo.nam")));
    EXPECT_TRUE(fs.samefile("LPT1:", at("DEMO.NAM")));
    EXPECT_FALSE(fs.samefile(at("DEMO.TT"), at("demo.nam")));
    EXPECT_FALSE(fs.samefile("LPT2:", at("demo.nam")));
}

TEST_F(OutputChannels, DevicesOfTheTestFileSystemAreOffUntilSet) {
    DirectoryFileSystem fs(dir.string());
    EXPECT_FALSE(fs.openoutput("LPT1:"));
    fs.devices().lpt1.path = at("printer.out");
    auto out = fs.openoutput("LPT1:");
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("x"));
    out->close();
    EXPECT_EQ(contents("printer.out"), "x");
    EXPECT_TRUE(fs.samefile("LPT1:", "PRINTER.OUT"));
}

}  // namespace
}  // namespace ttafel::platform
