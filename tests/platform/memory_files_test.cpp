#include "platform/memory_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/doubles/scripted.h"

namespace ttafel::platform {
namespace {

// The files in memory answer every record operation as the files on disk do,
// so that what the fuzzers find holds for the real program.
TEST(MemoryFiles, AnswerRecordOperationsAsTheFilesOnDiskDo) {
    std::string templ = (std::filesystem::temp_directory_path() / "memfiles-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(templ.data());
    const std::string contents = "AAAABBBBCC";  // two whole records of 4 and a part
    std::ofstream(dir / "R.DAT", std::ios::binary) << contents;
    DirectoryFileSystem disk(dir.string());
    MemoryFileSystem memory;
    memory.files["R.DAT"] = MemoryFileSystem::Bytes(contents.begin(), contents.end());

    // A script of operations on one file; each gives a line of what it answered.
    auto session = [](FileSystem& fs) {
        std::vector<std::string> answers;
        answers.push_back(std::to_string(fs.exists("R.DAT   ")) +
                          std::to_string(fs.exists("NONE")));
        auto f = fs.openrecords("R.DAT", 4, Access::ReadWrite);
        answers.push_back(std::to_string(f != nullptr) + " size " + std::to_string(f->size()));
        for (int r = 0; r <= 4; ++r) {
            std::uint8_t rec[4] = {9, 9, 9, 9};
            const int held = f->read(r, rec);
            answers.push_back("read " + std::to_string(r) + ": " + std::to_string(held) + " " +
                              std::string(reinterpret_cast<char*>(rec), 4));
        }
        const auto viewed = [&](std::int64_t r) {
            const auto bytes = f->view(r);
            return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("nothing");
        };
        for (int r = 0; r <= 4; ++r) answers.push_back("view " + std::to_string(r) + ": " + viewed(r));
        const std::uint8_t whole[4] = {'X', 'X', 'X', 'X'};
        const std::uint8_t part[3] = {'Y', 'Y', 'Y'};
        std::uint8_t rec[4];
        // One answer per statement, so that each operation runs in this order.
        auto answer = [&](std::string what, auto result) {
            answers.push_back(what + " " + std::to_string(result));
        };
        answer("write past the end", f->write(4, whole));
        answer("write a part", f->write(1, part));
        answer("write record 0", f->write(0, whole));
        answer("size", f->size());
        answer("read the written", f->read(4, rec));
        // An update starts from what another open wrote, and later reads see it.
        auto other = fs.openrecords("R.DAT", 4, Access::ReadWrite);
        const std::uint8_t others[4] = {'O', 'O', 'O', 'O'};
        answer("another open writes", other->write(2, others));
        const auto firstbyte = [](std::span<std::uint8_t> r) { r[0] = 'U'; };
        answer("update", f->update(2, firstbyte));
        answer("read the updated", f->read(2, rec));
        answers.back() += " " + std::string(reinterpret_cast<char*>(rec), 4);
        answer("update past the end", f->update(5, firstbyte));
        answer("update record 0", f->update(0, firstbyte));
        answer("close", f->close());
        answer("read after close", f->read(1, rec));
        answers.push_back("view after close: " + viewed(1));
        answer("write after close", f->write(1, whole));
        answer("update after close", f->update(1, firstbyte));
        answer("missing", fs.openrecords("NONE", 4, Access::ReadOnly) == nullptr);
        return answers;
    };
    EXPECT_EQ(session(memory), session(disk));

    std::ifstream in(dir / "R.DAT", std::ios::binary);
    const std::string ondisk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto& inmemory = memory.files["R.DAT"];
    EXPECT_EQ(std::string(inmemory.begin(), inmemory.end()), ondisk);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ttafel::platform
