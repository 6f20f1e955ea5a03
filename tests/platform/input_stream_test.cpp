// Files read through the seam: as a stream that knows its size and seeks
// where the file can, and with the system's reasons when it cannot be read.
#include "platform/input_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/doubles/fault_injection.h"

namespace ttafel::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder and the real file system; the folder goes with everything in it
// when the test ends.
class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X's, so it needs a string it may
        // change.
        std::string templ = (fs::temp_directory_path() / "input-XXXXXX").string();
        dir = mkdtemp(templ.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    PosixFileSystem disk;
};

TEST_F(InputFileTest, AStreamOfAFileKnowsItsSizeSeeksAndReadsLongRequestsWhole) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 26);
    std::ofstream(at("big.ged"), std::ios::binary) << bytes;

    InputStream in(disk.openinput(at("big.ged")));
    ASSERT_EQ(in.problem(), "");
    EXPECT_EQ(in.get(), 'a');
    // Asking where it stands and where the end is moves nothing.
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 1);
    in.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 200000);
    in.seekg(1);
    // One byte was taken by get, so 199999 are left. Asking for exactly that many does not touch
    // the end of the file; the get after it does, and reaching the end is no problem to report.
    std::string rest(bytes.size() - 1, '\0');
    in.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(rest.size()));
    EXPECT_EQ(rest, bytes.substr(1));
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_EQ(in.problem(), "");
}

TEST_F(InputFileTest, APipeIsReadOnWithoutASizeOrASeek) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // Opening a pipe waits until its other end is opened too, so writer and reader need a thread
    // each.
    std::thread writer([&] { std::ofstream(at("pipe"), std::ios::binary) << "0 HEAD\n0 TRLR\n"; });
    InputStream in(disk.openinput(at("pipe")));
    // Asks the buffer and not the stream, so the refused seek leaves no failure set on the stream.
    EXPECT_EQ(static_cast<std::streamoff>(in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in)), -1);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    writer.join();
    EXPECT_EQ(all, "0 HEAD\n0 TRLR\n");
}

TEST_F(InputFileTest, WhatCannotBeReadSaysWhy) {
    const auto missing = disk.openinput(at("missing.tt"));
    EXPECT_TRUE(missing->absent());
    EXPECT_EQ(missing->problem(), errortext(ENOENT));
    EXPECT_FALSE(missing->read(std::span<char>()).has_value());

    // A folder exists but can't be read as a file, so it has a problem without being absent.
    const auto folder = disk.openinput(dir.string());
    EXPECT_FALSE(folder->absent());
    EXPECT_EQ(folder->problem(), "is a directory");

    std::ofstream(at("mine.tt")) << "N Pat\n";
    // Only reading fails here: the file still opens and its identity is known, and the error comes
    // up in readrest. The last check reads the same file through the ordinary file system, which
    // shows that the fault was not in the file.
    FaultyCalls calls("read", EIO);
    PosixFileSystem failing(DeviceTable{}, calls);
    const auto file = failing.openinput(at("mine.tt"));
    EXPECT_TRUE(file->identity().known);
    EXPECT_FALSE(readrest(*file).has_value());
    EXPECT_EQ(file->problem(), errortext(EIO));
    EXPECT_EQ(readrest(*disk.openinput(at("mine.tt"))), "N Pat\n");
}

}  // namespace
}  // namespace ttafel::platform
