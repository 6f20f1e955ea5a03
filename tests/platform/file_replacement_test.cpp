// A file replaced whole or not at all, on the disk itself, with the system's
// calls made to fail as a full or failing disk makes them fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/doubles/fault_injection.h"
#include "platform/files.h"

namespace ttafel::platform {
namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "replace-XXXXXX").string();
        dir = mkdtemp(templ.data());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string at(const std::string& name) const { return (dir / name).string(); }
    void make(const std::string& name, const std::string& bytes, mode_t mode) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        ::chmod(at(name).c_str(), mode);
    }
    std::string contents(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    mode_t modeof(const std::string& name) const {
        struct stat st {};
        ::stat(at(name).c_str(), &st);
        return st.st_mode & 07777;
    }
    // The names in the folder, hidden ones too.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir;
};

TEST_F(FileReplacementTest, TheNewFileTakesThePlaceOfTheOldKeepingItsMode) {
    make("out.tt", "the old report", 0640);
    PosixFileSystem disk;
    auto file = disk.openreplacement(at("out.tt"));
    ASSERT_TRUE(file->write("the new "));
    // Until the commit the old file is there as it was.
    EXPECT_EQ(contents("out.tt"), "the old report");
    ASSERT_TRUE(file->write("report"));
    ASSERT_TRUE(file->commit()) << file->problem();
    EXPECT_EQ(contents("out.tt"), "the new report");
    EXPECT_EQ(modeof("out.tt"), 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"out.tt"});

    // A new file gets what the umask leaves of rw for everyone.
    const mode_t mask = ::umask(0027);
    ASSERT_TRUE(disk.openreplacement(at("new.tt"))->write("x"));  // discarded uncommitted
    auto fresh = disk.openreplacement(at("new.tt"));
    ASSERT_TRUE(fresh->write("new") && fresh->commit());
    ::umask(mask);
    EXPECT_EQ(modeof("new.tt"), 0640u);
    EXPECT_EQ(contents("new.tt"), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"new.tt", "out.tt"}));
}

TEST_F(FileReplacementTest, AnyFailureLeavesTheOldFileByteForByteAndNothingBeside) {
    struct Case {
        const char* call;
        int error;
        int nth;
    };
    const Case cases[] = {
        {"open", EACCES, 1},  // the new file cannot be made in the folder
        {"write", ENOSPC, 1}, {"write", EIO, 1}, {"write", EDQUOT, 1},
        {"fchmod", EPERM, 1}, {"fsync", EIO, 1}, {"close", EIO, 1},
        {"rename", EIO, 1},   {"rename", EXDEV, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + errortext(c.error));
        make("out.tt", "the old report", 0644);
        FaultyCalls calls(c.call, c.error, c.nth);
        PosixFileSystem disk(DeviceTable{}, calls);
        auto file = disk.openreplacement(at("out.tt"));
        const bool written = file->write("the new report, which fails") && file->commit();
        EXPECT_FALSE(written);
        EXPECT_TRUE(calls.failed());
        EXPECT_EQ(file->problem(), errortext(c.error));
        EXPECT_EQ(contents("out.tt"), "the old report");
        EXPECT_EQ(modeof("out.tt"), 0644u);
        EXPECT_EQ(names(), std::vector<std::string>{"out.tt"});
    }
}

TEST_F(FileReplacementTest, AFolderThatCannotBeFlushedIsToldThoughTheNewFileIsInPlace) {
    make("out.tt", "the old report", 0644);
    FaultyCalls calls("fsync", EIO, 2);  // the first flushes the file, the second its folder
    PosixFileSystem disk(DeviceTable{}, calls);
    auto file = disk.openreplacement(at("out.tt"));
    EXPECT_FALSE(file->write("new") && file->commit());
    EXPECT_EQ(file->problem(), errortext(EIO));
    EXPECT_EQ(contents("out.tt"), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"out.tt"});
}

TEST_F(FileReplacementTest, ALinkKeepsPointingAtTheFileItNamesAndFifosAreWrittenStraight) {
    make("target.tt", "old", 0600);
    fs::create_symlink(at("target.tt"), at("link.tt"));
    PosixFileSystem disk;
    auto linked = disk.openreplacement(at("link.tt"));
    ASSERT_TRUE(linked->write("new") && linked->commit()) << linked->problem();
    EXPECT_TRUE(fs::is_symlink(at("link.tt")));
    EXPECT_EQ(contents("target.tt"), "new");
    EXPECT_EQ(modeof("target.tt"), 0600u);

    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto piped = disk.openreplacement(at("pipe"));
    ASSERT_TRUE(piped->write("through") && piped->commit()) << piped->problem();
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(at("pipe")));
    EXPECT_EQ(names(), (std::vector<std::string>{"link.tt", "pipe", "target.tt"}));

    auto missing = disk.openreplacement(at("no/such/folder/out.tt"));
    EXPECT_FALSE(missing->write("x"));
    EXPECT_EQ(missing->problem(), errortext(ENOENT));
}

TEST_F(FileReplacementTest, AFileTheUserMayNotWriteStaysAsItIs) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    make("kept.tt", "old", 0444);
    PosixFileSystem disk;
    auto file = disk.openreplacement(at("kept.tt"));
    EXPECT_FALSE(file->write("new") && file->commit());
    EXPECT_EQ(file->problem(), errortext(EACCES));
    EXPECT_EQ(contents("kept.tt"), "old");
}

}  // namespace
}  // namespace ttafel::platform
