/*
 * Exercises the disk file system on real files: finding names whatever their case, reading,
 * changing and locking fixed-length records, writing and appending text, and telling files apart
 * by identity. Each test makes its files in a temporary folder of its own, works on them through
 * the file system object, and often reads them back with a plain stream, so that the bytes on disk
 * are checked and not just what the object reports. Records are numbered from 1, so record n
 * starts at byte (n - 1) times the record length.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>

namespace ttafel::platform {
namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "files-XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the changeable string.
        dir = mkdtemp(templ.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void make(const std::string& rel, const std::string& bytes) {
        // The folders on the way are made first, since an ofstream creates only the file.
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
    std::string at(const std::string& rel) { return (dir / rel).string(); }
    std::filesystem::path dir;
    PosixFileSystem fs;
};

TEST_F(FilesTest, TrailingBlanksAreNotPartOfAName) {
    EXPECT_EQ(trimname("DEMO.NAM      "), "DEMO.NAM");
    EXPECT_EQ(trimname("MY TREE.NAM "), "MY TREE.NAM");
    EXPECT_EQ(trimname("    "), "");
}

TEST_F(FilesTest, NamesFindFilesWhateverTheirCase) {
    make("mytree.nam", "N");
    make("Data/Sub/Tree.Idx", "X");
    EXPECT_EQ(resolvepath(at("MYTREE.NAM")), at("mytree.nam"));
    // Folder names are matched without regard to case as well, not just the last part.
    EXPECT_EQ(resolvepath(at("DATA/SUB/TREE.IDX")), at("Data/Sub/Tree.Idx"));
    EXPECT_EQ(resolvepath(at("mytree.nam")), at("mytree.nam"));
    // A name that matches nothing comes back unchanged, so a caller can still use it to create the
    // file or to name it in a message.
    EXPECT_EQ(resolvepath(at("MISSING.NAM")), at("MISSING.NAM"));
    EXPECT_TRUE(fs.exists(at("MYTREE.NAM") + "   "));
    EXPECT_FALSE(fs.exists(at("OTHER.NAM")));
    // Nothing is left of this name once its blanks are trimmed, and an empty name must not be
    // taken for an existing file.
    EXPECT_FALSE(fs.exists("   "));
}

TEST_F(FilesTest, ExactNameWinsOverOtherCases) {
    // The two names differ only in case, so this needs a temporary folder on a file system that
    // keeps such names apart.
    make("TREE.NAM", "1");
    make("tree.nam", "2");
    EXPECT_EQ(resolvepath(at("tree.nam")), at("tree.nam"));
    EXPECT_EQ(resolvepath(at("TREE.NAM")), at("TREE.NAM"));
}

TEST_F(FilesTest, RecordsAreReadAndWrittenByNumber) {
    make("r.dat", "AAAABBBBCC");
    auto f = fs.openrecords(at("r.dat"), 4, Access::ReadWrite);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->writable());
    std::uint8_t rec[4];
    EXPECT_EQ(f->read(2, rec), 4);
    EXPECT_EQ(std::string(rec, rec + 4), "BBBB");
    EXPECT_EQ(f->read(3, rec), 2);  // partial last record, zero-filled
    EXPECT_EQ(std::string(rec, rec + 4), std::string("CC\0\0", 4));
    // Record 4 would start at byte 12, past the 10 bytes of the file, so the read gives 0.
    EXPECT_EQ(f->read(4, rec), 0);
    const std::uint8_t repl[4] = {'x', 'y', 'z', 'w'};
    EXPECT_TRUE(f->write(2, repl));
    EXPECT_EQ(f->read(2, rec), 4);
    EXPECT_EQ(std::string(rec, rec + 4), "xyzw");
    f->close();
    std::ifstream in(at("r.dat"), std::ios::binary);
    std::string disk((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(disk, "AAAAxyzwCC");
}

// Record r of a file of 100-byte records: its number, then the letter of r.
std::string numbered(int r) {
    std::string rec = std::to_string(r);
    // Pads to the full 100 bytes with a letter that changes from record to record, so a read at a
    // wrong offset shows. Record 656 is "656" followed by 97 times G, as 656 % 26 is 6.
    rec.resize(100, static_cast<char>('A' + r % 26));
    return rec;
}

TEST_F(FilesTest, RecordsOfALargeFileAcrossItsBlocks) {
    std::string bytes;
    for (int r = 1; r <= 1500; ++r) bytes += numbered(r);  // 150,000 bytes, three blocks
    make("big.nam", bytes);
    auto f = fs.openrecords(at("big.nam"), 100, Access::ReadWrite);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), 150000);
    std::uint8_t rec[100];
    auto text = [&] { return std::string(rec, rec + 100); };
    // Out of order, so that blocks are read as they are first needed; record
    // 656 spans the first two blocks.
    for (int r : {1500, 656, 1, 655, 657, 1311, 1312, 2}) {
        ASSERT_EQ(f->read(r, rec), 100) << r;
        EXPECT_EQ(text(), numbered(r)) << r;
    }
    EXPECT_EQ(f->read(1501, rec), 0);
    // A view is the record in place, whole across two blocks, and stays so
    // while other records are viewed.
    const auto spanning = f->view(656);
    ASSERT_TRUE(spanning);
    for (int r : {1500, 1, 1311}) ASSERT_TRUE(f->view(r));
    EXPECT_EQ(std::string(spanning->begin(), spanning->end()), numbered(656));

    const auto changed = [](int r) {
        std::string rec = numbered(r);
        // Only the last byte changes. In record 656 it lies beyond byte 65536, so a write that
        // missed the second part of a spanning record would show.
        rec[99] = '!';
        return rec;
    };
    for (int r : {656, 1, 1502}) {  // 1502 lies past the end: record 1501 becomes zeros
        const std::string w = changed(r);
        EXPECT_TRUE(f->write(r, std::span(reinterpret_cast<const std::uint8_t*>(w.data()), 100)));
    }
    // The end of record 1502: 1502 times 100, two records more than the 150000 bytes at the start.
    EXPECT_EQ(f->size(), 150200);
    for (int r : {656, 1, 1502}) {
        ASSERT_EQ(f->read(r, rec), 100) << r;
        EXPECT_EQ(text(), changed(r)) << r;
    }
    ASSERT_EQ(f->read(1501, rec), 100);
    EXPECT_EQ(text(), std::string(100, '\0'));
    // The record just before a rewritten one must come through untouched.
    ASSERT_EQ(f->read(655, rec), 100);
    EXPECT_EQ(text(), numbered(655));
    f->close();

    std::ifstream in(at("big.nam"), std::ios::binary);
    std::string disk((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(disk.size(), 150200u);
    // Record 656 starts at 655 times 100.
    EXPECT_EQ(disk.substr(65500, 100), changed(656));
    EXPECT_EQ(disk.substr(0, 100), changed(1));
}

// Writes `bytes` at `offset` of the file as another program would.
void writeoutside(const std::string& path, std::int64_t offset, const std::string& bytes) {
    // Opening for both in and out keeps the existing contents; out alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file << bytes;
}

TEST_F(FilesTest, AnUpdateChangesTheRecordAsTheFileHoldsItNow) {
    make("r.dat", "AAAABBBBCC");
    auto f = fs.openrecords(at("r.dat"), 4, Access::ReadWrite);
    ASSERT_TRUE(f);
    std::uint8_t rec[4];
    ASSERT_EQ(f->read(2, rec), 4);  // the record is in memory now
    // Byte 4 is the first of record 2, which the object has already read as "BBBB".
    writeoutside(at("r.dat"), 4, "b");
    auto lastbyte = [](std::span<std::uint8_t> record) { record[3] = 'z'; };
    // The callback sets only the last byte, so the small b in the result can only come from a
    // fresh read of the file.
    EXPECT_TRUE(f->update(2, lastbyte));
    ASSERT_EQ(f->read(2, rec), 4);
    EXPECT_EQ(std::string(rec, rec + 4), "bBBz");  // what was written, not the older copy
    // Record 3 has just two of its four bytes in the file. Unlike write, which can extend the
    // file, update refuses a record that is not complete.
    EXPECT_FALSE(f->update(3, lastbyte));  // not held whole: nothing written
    EXPECT_FALSE(f->update(4, lastbyte));
    f->close();
    std::ifstream in(at("r.dat"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "AAAAbBBzCC");
}

// Another program holding the record's lock: the update waits for it and then
// keeps what that program wrote.
TEST_F(FilesTest, AnUpdateWaitsForTheLockOfAnotherOpenFile) {
    make("r.dat", "AAAABBBBCCCC");
    auto f = fs.openrecords(at("r.dat"), 4, Access::ReadWrite);
    ASSERT_TRUE(f);
    // A descriptor of its own is needed: open file description locks conflict between separate
    // opens even within one process, where ordinary fcntl locks would not.
    const int other = open(at("r.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Record 2 takes bytes 4 to 7, so locking byte 6 alone overlaps it.
    lock.l_start = 6;  // part of record 2 is enough
    lock.l_len = 1;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);

    std::atomic<bool> done = false;
    std::thread updating([&] {
        EXPECT_TRUE(f->update(2, [](std::span<std::uint8_t> record) { record[0] = 'x'; }));
        done = true;
    });
    // Gives the thread time to reach the lock. A thread that starts late cannot make the next
    // check fail; it only makes the check prove less.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "the update did not wait for the lock";
    // Written before the lock is released, so the waiting update must read it: "BBBB" becomes
    // "BBBy" here and then "xBBy".
    ASSERT_EQ(pwrite(other, "y", 1, 7), 1);
    lock.l_type = F_UNLCK;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
    // The file is read back only after the thread has ended, when the update is known to be
    // finished.
    updating.join();
    close(other);
    std::ifstream in(at("r.dat"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "AAAAxBByCCCC");
}

TEST_F(FilesTest, AWriteProtectedFileOpensForReadingOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    make("ro.dat", "AAAA");
    chmod(at("ro.dat").c_str(), 0444);
    // Asking for both kinds of access does not fail on such a file; it opens all the same, and
    // writable tells the caller what was granted.
    auto f = fs.openrecords(at("ro.dat"), 4, Access::ReadWrite);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->writable());
    const std::uint8_t rec[4] = {1, 2, 3, 4};
    EXPECT_FALSE(f->write(1, rec));
}

TEST_F(FilesTest, OutputCreatesOrEmptiesTheFile) {
    make("out.txt", "old contents");
    // The name is trimmed and matched like any other, so this empties the existing out.txt and
    // does not create a second file in capitals.
    auto out = fs.openoutput(at("OUT.TXT  "));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("new"));
    EXPECT_TRUE(out->close());
    std::ifstream in(at("out.txt"));
    std::string disk((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(disk, "new");
    // Missing folders are not created for an output file.
    EXPECT_FALSE(fs.openoutput(at("no/such/dir/f.txt")));
}

TEST_F(FilesTest, AppendingKeepsWhatTheFileHeldAndMakesANewFileItsOwnersAlone) {
    make("kept.csv", "old\n");
    for (const char* name : {"kept.csv", "new.csv"}) {
        auto out = fs.openappend(at(name));
        ASSERT_TRUE(out) << name;
        EXPECT_TRUE(out->write("row\n"));
        EXPECT_TRUE(out->close());
    }
    std::ifstream kept(at("kept.csv"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "old\nrow\n");
    struct stat st;
    ASSERT_EQ(::stat(at("new.csv").c_str(), &st), 0);
    // Read and write for the owner and nothing for others, a narrower mode than the umask commonly
    // leaves.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs.openappend(at("no/such/dir/f.csv")));
}

TEST_F(FilesTest, AFileIsKnownByItsIdentityUnderAnyNameWithoutBeingOpened) {
    make("a.tt", "a");
    make("b.tt", "b");
    std::filesystem::create_hard_link(dir / "a.tt", dir / "link.tt");
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);  // an open would wait for a writer
    const FileIdentity a = fs.identity(at("a.tt"));
    EXPECT_TRUE(a.known);
    // A hard link is a second name for the same file, so the identities are equal although the
    // paths differ; b.tt is a separate file.
    EXPECT_EQ(fs.identity(at("link.tt")), a);
    EXPECT_NE(fs.identity(at("b.tt")), a);
    EXPECT_TRUE(fs.identity(at("pipe")).known);
    EXPECT_FALSE(fs.identity(at("missing.tt")).known);
}

TEST_F(FilesTest, FailedOpensReportNothingOpen) {
    EXPECT_FALSE(fs.openrecords(at("missing"), 10, Access::ReadOnly));
    std::filesystem::create_directory(dir / "adir");
    // The system's open accepts a folder for reading, so success there is not enough: openrecords
    // must still give nothing.
    EXPECT_FALSE(fs.openrecords(at("adir"), 10, Access::ReadOnly));
}

}  // namespace
}  // namespace ttafel::platform
