#include "platform/output_channels.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/scripted.h"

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
    std::string contents(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir;
};

TEST_F(OutputChannels, FileIsCreatedOrReplacedNeverAppendedTo) {
    std::ofstream(at("DEMO.TT")) << "an older and longer report";
    auto out = openpath(at("DEMO.TT"));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("\rN Pat"));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(contents("DEMO.TT"), "\rN Pat");

    EXPECT_FALSE(openpath(at("no/such/dir/DEMO.TT")));
}

TEST_F(OutputChannels, AFullDeviceFailsTheWrite) {
    auto out = openpath("/dev/full");
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->write("N Pat Example\r\n"));
}

TEST_F(OutputChannels, SpoolerGetsTheOutputOnItsInput) {
    auto out = opentarget(DeviceTarget{"", {"tee", at("spooled")}});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("N Pat\r\n"));
    EXPECT_TRUE(out->write("\f"));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(contents("spooled"), "N Pat\r\n\f");
}

TEST_F(OutputChannels, SpoolerThatEndsWithoutTheOutputIsAFailure) {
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
    setenv("TTAFEL_LPT2", "/tmp/printer.out", 1);
    setenv("TTAFEL_COM1", "", 1);
    DeviceTable table = devicesfromenvironment();
    unsetenv("TTAFEL_LPT2");
    unsetenv("TTAFEL_COM1");
    EXPECT_EQ(table.lpt2.path, "/tmp/printer.out");
    EXPECT_TRUE(table.lpt2.command.empty());
    EXPECT_EQ(table.com1.path, "/dev/ttyS0");  // empty: the default stays
}

TEST_F(OutputChannels, SameFileSeesThroughCaseAndDevices) {
    std::ofstream(at("demo.nam")) << "N";
    PosixFileSystem fs(DeviceTable{});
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
