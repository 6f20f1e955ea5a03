// A file, or a set of files, replaced whole or not at all, on the disk itself, with the system's
// calls made to fail as a full or failing disk makes them fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The system's calls with what FaultyCalls cannot script: links refused, as
// file systems without them refuse them; several renames failing; and a
// signal raised right after a chosen call, as one sent from outside arrives.
class ScriptedCalls : public SystemCalls {
  public:
    bool nolinks = false;
    std::set<int> failingrenames;  // counted from 1
    std::string signalafter;       // "write" or "rename"
    int signalnth = 0;
    int signal = 0;

    ssize_t write(int fd, const void* bytes, size_t n) override {
        const ssize_t done = SystemCalls::write(fd, bytes, n);
        counted("write");
        return done;
    }
    int rename(const char* from, const char* to) override {
        const bool fails = failingrenames.contains(++renames_);
        const int rc = fails ? -1 : SystemCalls::rename(from, to);
        if (fails) errno = EIO;
        counted("rename");
        return rc;
    }
    int link(const char* from, const char* to) override {
        if (!nolinks) return SystemCalls::link(from, to);
        errno = EPERM;
        return -1;
    }

  private:
    void counted(const std::string& call) {
        if (call == signalafter && ++seen_[call] == signalnth) ::raise(signal);
    }
    int renames_ = 0;
    std::map<std::string, int> seen_;
};

class FileSetTest : public FileReplacementTest {
  protected:
    // A new C first, then A and B over old ones: the order in which they are put in place.
    static constexpr const char* kNames[] = {"C", "A", "B"};

    void SetUp() override {
        FileReplacementTest::SetUp();
        make("A", "old A", 0644);
        make("B", "old B", 0644);
    }
    // Adds C, A and B, each "new " and its name, and commits.
    static bool replace(FileSetReplacement& set) {
        for (const std::string name : kNames)
            if (!set.add(name, "new " + name)) return false;
        return set.commit();
    }
    void expectold() const {
        EXPECT_EQ(contents("A"), "old A");
        EXPECT_EQ(contents("B"), "old B");
        EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
    }
    void expectnew() const {
        for (const std::string name : kNames) EXPECT_EQ(contents(name), "new " + name);
        EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    }
    std::string leftasitwas() const { return "; " + dir.string() + " was left as it was"; }
};

TEST_F(FileSetTest, EveryFileIsReplacedOnceAllAreWritten) {
    for (const bool nolinks : {false, true}) {
        SCOPED_TRACE(nolinks ? "without links" : "with links");
        TearDown();  // each round in a folder of old files of its own
        SetUp();
        ScriptedCalls calls;
        calls.nolinks = nolinks;
        FileSetReplacement set(dir.string(), calls);
        ASSERT_TRUE(set.add("C", "new C") && set.add("A", "new A"));
        EXPECT_EQ(contents("A"), "old A");  // nothing is in place before the commit
        ASSERT_TRUE(set.add("B", "new B") && set.commit()) << set.problem();
        expectnew();
        EXPECT_EQ(set.paths(), (std::vector<std::string>{at("C"), at("A"), at("B")}));
    }
}

TEST_F(FileSetTest, AnyFailureLeavesEveryOldFileAndNothingBeside) {
    struct Case {
        const char* call;
        int error;
        int nth;
    };
    const Case faults[] = {
        {"open", EACCES, 2}, {"write", ENOSPC, 2}, {"write", EDQUOT, 3}, {"fsync", EIO, 2},
        {"close", EIO, 3},   {"rename", EIO, 1},   {"rename", EIO, 2},   {"rename", EIO, 3},
    };
    for (const Case& c : faults) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth));
        FaultyCalls calls(c.call, c.error, c.nth);
        FileSetReplacement set(dir.string(), calls);
        EXPECT_FALSE(replace(set));
        EXPECT_TRUE(set.problem().ends_with(errortext(c.error) + leftasitwas())) << set.problem();
        expectold();
    }
    // Without links each old file moves aside before the new one takes its name.
    for (int nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE("rename " + std::to_string(nth) + " without links");
        ScriptedCalls calls;
        calls.nolinks = true;
        calls.failingrenames = {nth};
        FileSetReplacement set(dir.string(), calls);
        EXPECT_FALSE(replace(set));
        EXPECT_TRUE(set.problem().ends_with(leftasitwas())) << set.problem();
        expectold();
    }
    FileSetReplacement set(dir.string());
    EXPECT_FALSE(set.add("A", "new A") && set.add("folder/B", "new B"));
    EXPECT_EQ(set.problem(),
              "cannot write " + at("folder/B") + ": " + errortext(ENOENT) + leftasitwas());
    expectold();
}

// A file given in parts is written part by part, and a part that cannot be
// written, or a maker that gives up, fails the set as a file that cannot be
// written does.
TEST_F(FileSetTest, AFileGivenInPartsIsWrittenWholeOrNotAtAll) {
    const std::vector<std::string> parts{"new ", "B in ", "parts"};
    // Gives the parts up to `refused` (none: all of them) and then gives up.
    const auto maker = [&](std::size_t refused) {
        return [&parts, refused](const FileSetReplacement::Parts& write) {
            for (std::size_t i = 0; i < parts.size(); ++i)
                if (i == refused || !write(parts[i])) return false;
            return true;
        };
    };
    {
        FileSetReplacement set(dir.string());
        ASSERT_TRUE(set.add("A", "new A") && set.add("B", maker(parts.size())) && set.commit()) << set.problem();
        EXPECT_EQ(contents("B"), "new B in parts");
    }
    TearDown();
    SetUp();
    {
        FaultyCalls calls("write", ENOSPC, 3);  // A's, B's first part, then its second
        FileSetReplacement set(dir.string(), calls);
        EXPECT_FALSE(set.add("A", "new A") && set.add("B", maker(parts.size())) && set.commit());
        EXPECT_EQ(set.problem(), "cannot write " + at("B") + ": " + errortext(ENOSPC) + leftasitwas());
        expectold();
    }
    {
        FileSetReplacement set(dir.string());
        EXPECT_FALSE(set.add("A", "new A") && set.add("B", maker(1)) && set.commit());
        EXPECT_EQ(set.problem(), "cannot make " + at("B") + leftasitwas());
        expectold();
    }
}

// A file size limit (ulimit -f) makes a write past it fail, as a full disk
// does, instead of ending the program with SIGXFSZ beside its new files.
TEST_F(FileSetTest, AFileOverTheSizeLimitFailsAsOnAFullDisk) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(8192, 'x');
    PosixFileSystem disk;
    auto file = disk.openreplacement(at("A"));
    const bool written = file->write(big) && file->commit();
    FileSetReplacement set(dir.string());
    const bool replaced = set.add("B", "new B") && set.add("A", big) && set.commit();
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written);
    EXPECT_EQ(file->problem(), errortext(EFBIG));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(set.problem(), "cannot write " + at("A") + ": " + errortext(EFBIG) + leftasitwas());
    expectold();
}

TEST_F(FileSetTest, AStopSignalBeforeTheLastRenameLeavesTheOldFilesAndTakesItsCourseAfter) {
    struct Case {
        const char* after;
        int nth;
        int signal;
        const char* problem;  // empty: the new files stay, the signal came after the last rename
    };
    const Case cases[] = {
        {"write", 1, SIGINT, "stopped by SIGINT"},
        {"rename", 1, SIGTERM, "stopped by SIGTERM"},
        {"rename", 2, SIGHUP, "stopped by SIGHUP"},
        {"rename", 3, SIGINT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.after) + " " + std::to_string(c.nth));
        ScriptedCalls calls;
        calls.signalafter = c.after;
        calls.signalnth = c.nth;
        calls.signal = c.signal;
        FileSetReplacement set(dir.string(), calls);
        const bool replaced = replace(set);
        EXPECT_EQ(replaced, *c.problem == 0);
        if (replaced) {
            expectnew();
        } else {
            EXPECT_EQ(set.problem(), c.problem + leftasitwas());
            expectold();
        }
        // Held back while the set lives; taken here, or it would end the tests.
        sigset_t signal;
        sigemptyset(&signal);
        sigaddset(&signal, c.signal);
        const timespec now{};
        EXPECT_EQ(sigtimedwait(&signal, nullptr, &now), c.signal);
    }
}

TEST_F(FileSetTest, AnOldFileThatCannotBePutBackIsNamed) {
    ScriptedCalls calls;
    calls.failingrenames = {3, 4};  // B's new file into place, then A's old file back
    FileSetReplacement set(dir.string(), calls);
    EXPECT_FALSE(replace(set));
    std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 3u);  // A stays new, its old file beside it, B as it was
    const std::string old = left[0];
    EXPECT_TRUE(old.starts_with(".A.")) << old;
    EXPECT_EQ(set.problem(), "cannot put the new " + at("B") + " in place: " + errortext(EIO) +
                                 "; " + at("A") + " could not be put back (" + errortext(EIO) +
                                 ") and its old file is " + at(old));
    EXPECT_EQ(contents(old), "old A");
    EXPECT_EQ(contents("A"), "new A");
    EXPECT_EQ(contents("B"), "old B");
}

}  // namespace
}  // namespace ttafel::platform
