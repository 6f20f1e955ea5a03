#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/handover_block.h"
#include "surnames/browse_fixture.h"
#include "surnames/name_fixture.h"
#include "surnames/surname_table.h"
#include "surnames/table_build.h"

namespace ttafel {
namespace {

using testing::Entry;
using testing::kUpdateQuestion;
using testing::Person;
using testing::ScreenLog;
using testing::TestProgram;
using testing::typeeach;

// Expects `after` to equal `before` except at the offsets given, which hold the values given.
void expectonly(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                const std::map<std::size_t, int>& changed) {
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        auto it = changed.find(i);
        const int expected = it == changed.end() ? before[i] : it->second;
        EXPECT_EQ(after[i], expected)
            << "byte " << i << " (record " << i / 100 + 1 << ", offset " << i % 100 << ")";
    }
}

struct WriteCase {
    const char* name;
    std::vector<Person> people;
    std::vector<Entry> entries;
    std::vector<std::string> keys;  // after F6
    std::map<int, int> intflags;    // individual -> its byte afterwards
    bool pending;                   // changespending afterwards
};

class WriteBack : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteBack, ChangesOnlyTheIntendedInterestBits) {
    const WriteCase& c = GetParam();
    TestProgram t;
    testing::writedatabase(t, c.people);
    testing::settable(t, c.entries);
    const auto before = testing::namefilebytes(t);
    t.typekeys({"F6"});
    typeeach(t, c.keys);
    t.run();
    std::map<std::size_t, int> changed;
    for (auto [indiv, byte] : c.intflags) changed[testing::intflagsoffset(indiv)] = byte;
    expectonly(before, testing::namefilebytes(t), changed);
    EXPECT_EQ(t.prog.table.changespending, c.pending);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

// Individual 1 is the earliest of the group, 2 the latest.
const std::vector<Person> kPair = {{"HOLT", 1801, 13}, {"HOLT", 1890, 130}};

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBack,
    ::testing::Values(
        // DIL ":" to "*" at the latest individual: 130 becomes 131; the earliest is not touched.
        WriteCase{"DilIntoTheLatest",
                  kPair,
                  {{1, 2, 2, 12 | 2, 8100}},
                  {"Tab", "Tab", "*", "F1", "y"},
                  {{2, 131}},
                  false},
        // AIL "*" to none at the earliest: 13 becomes 1.
        WriteCase{"AilIntoTheEarliest",
                  kPair,
                  {{1, 2, 2, 12 | 2, 8100}},
                  {"Tab", " ", "F1", "Y"},
                  {{1, 1}},
                  false},
        // One individual carries both ends and gets both levels; bits 4-7 stay.
        WriteCase{"GroupOfOneGetsBoth",
                  {{"LONE", 1850, 0xF0}},
                  {{1, 1, 1, 0, 12500}},
                  {"Tab", "*.", "F1", "y"},
                  {{1, 0xF0 | 12 | 1}},
                  false},
        // Leaving with Esc still writes the levels read back on an earlier page.
        WriteCase{"AfterEsc",
                  kPair,
                  {{1, 2, 2, 12 | 2, 8100}},
                  {"Tab", "Tab", ".", "PgUp", "Esc", "y"},
                  {{2, 129}},
                  false},
        WriteCase{"AnswerNoWritesNothing",
                  kPair,
                  {{1, 2, 2, 12 | 2, 8100}},
                  {"Tab", "Tab", "*", "F1", "n"},
                  {},
                  true},
        WriteCase{"EscAtTheQuestionWritesNothing",
                  kPair,
                  {{1, 2, 2, 12 | 2, 8100}},
                  {"Tab", "Tab", "*", "F1", "Esc"},
                  {},
                  true},
        // Delete marks are never written and ask nothing.
        WriteCase{
            "DeleteMarksAreNotWritten", kPair, {{1, 2, 2, 12 | 2, 8100}}, {"x", "F1"}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteBackQuestion, ComesAgainAfterNoEvenWithoutNewEdits) {
    TestProgram t;
    testing::writedatabase(t, kPair);
    testing::settable(t, {{1, 2, 2, 12 | 2, 8100}});
    const auto before = testing::namefilebytes(t);
    ScreenLog seen(t);
    t.typekeys({"F6", "Tab", "Tab", "*", "F1", "n", "F6", "F1", "y"});
    t.run();
    expectonly(before, testing::namefilebytes(t), {{testing::intflagsoffset(2), 131}});
    EXPECT_EQ(t.prog.table.tflags[1], 12 | 3);
    EXPECT_FALSE(t.prog.table.changespending);
    EXPECT_TRUE(seen.statusshowed(kUpdateQuestion));
}

TEST(WriteBackQuestion, LeavingTheBrowseScreenRestoresTheMainScreen) {
    const std::vector<std::vector<std::string>> visits = {
        {"Esc"}, {"PgDn", "F1"}, {"Tab", "Tab", "*", "F1", "y"}, {"Tab", "Tab", "*", "Esc", "n"}};
    for (const auto& keys : visits) {
        TestProgram t;
        testing::writedatabase(t, kPair);
        testing::settable(t, {{1, 2, 2, 12 | 2, 8100}});
        ScreenLog seen(t);
        t.typekeys({"F6"});
        typeeach(t, keys);
        t.run();
        const platform::Console& menu = seen.screen(0);  // before F6
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                ASSERT_EQ(t.prog.console.cell(row, col), menu.cell(row, col))
                    << "row " << row << ", column " << col << " after " << keys.back();
            }
        }
        EXPECT_EQ(t.prog.form.rowoffset, 0);
    }
}

// Two programs on one database, each with the table built before the other
// wrote: A sets the earliest level of a group of one, B its latest, and both
// answer Y. B writes last and keeps A's level, and a byte another program of
// the suite wrote into the record meanwhile.
TEST(WriteBackTwoPrograms, NeitherLosesTheOthersChange) {
    TestProgram a, b;
    testing::writedatabase(a, {{"LONE", 1850, 0xF0}});
    b.prog.block.fname[fnames::kNameFile] = a.path("DEMO.NAM");
    b.prog.block.fname[fnames::kMiscFile] = a.path("DEMO.MSC");
    for (TestProgram* t : {&a, &b}) testing::settable(*t, {{1, 1, 1, 0, 12500}});
    const auto before = testing::namefilebytes(a);
    constexpr std::size_t kNotReadByte = 100;  // offset 0 of individual 1's record

    a.typekeys({"F6", "Tab", "*", "F1", "y"});  // AIL "*"
    b.typekeys({"F6", "Tab", "Tab", ".", "F1", "y"});  // DIL "."
    bool arun = false;
    b.keyboard.onwait = [&] {
        if (arun || b.statusline().find(kUpdateQuestion) == std::string::npos) return;
        arun = true;  // B has read the record for its browse screen
        a.run();
        std::fstream name(a.path("DEMO.NAM"), std::ios::in | std::ios::out | std::ios::binary);
        name.seekp(kNotReadByte);
        name.put('#');
    };
    b.run();
    ASSERT_TRUE(arun);
    expectonly(before, testing::namefilebytes(a),
               {{testing::intflagsoffset(1), 0xF0 | 12 | 1}, {kNotReadByte, '#'}});
}

// Twenty entries of one individual each, every DIL changed to "." and not yet written.
void writependingtable(TestProgram& t) {
    testing::writeplaintable(t, 20);
    for (int i = 1; i <= 20; ++i) t.prog.table.tflags[i] = 1 | 16;
    t.prog.table.changespending = true;
}

TEST(WriteBackLoop, EscWhileWritingEndsAfterTheCurrentEntry) {
    TestProgram t;
    writependingtable(t);
    const auto before = testing::namefilebytes(t);
    // The loop polls once per entry; the fifth poll finds Esc.
    t.typekeys({"F6", "Esc", "y", "idle:4", "Esc"});
    t.run();
    std::map<std::size_t, int> changed;
    for (int i = 1; i <= 5; ++i) changed[testing::intflagsoffset(i)] = 1;
    expectonly(before, testing::namefilebytes(t), changed);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(t.prog.table.tflags[i], 1) << i;
    for (int i = 6; i <= 20; ++i) EXPECT_EQ(t.prog.table.tflags[i], 1 | 16) << i;
    EXPECT_FALSE(t.prog.table.changespending);
}

// What the write-back did to the NAME file: its writes, the status line at each,
// and from which write on every write fails (0: none fails).
struct WriteLog {
    int failat = 0;
    int writes = 0;
    std::vector<std::string> statuses;
    bool watching = false;
};

class WatchedNameFile : public platform::RecordFile {
  public:
    WatchedNameFile(std::unique_ptr<platform::RecordFile> file, const TestProgram& t, WriteLog& log)
        : file_(std::move(file)), t_(t), log_(log) {}
    int reclen() const override { return file_->reclen(); }
    std::int64_t size() const override { return file_->size(); }
    bool writable() const override { return file_->writable(); }
    std::optional<std::span<const std::uint8_t>> view(std::int64_t r) override {
        return file_->view(r);
    }
    int read(std::int64_t r, std::span<std::uint8_t> out) override { return file_->read(r, out); }
    bool write(std::int64_t r, std::span<const std::uint8_t> record) override {
        return file_->write(r, record);
    }
    bool update(std::int64_t r,
                const std::function<void(std::span<std::uint8_t>)>& change) override {
        ++log_.writes;
        log_.statuses.push_back(t_.statusline());
        if (log_.failat > 0 && log_.writes >= log_.failat) return false;
        return file_->update(r, change);
    }
    bool close() override { return file_->close(); }

  private:
    std::unique_ptr<platform::RecordFile> file_;
    const TestProgram& t_;
    WriteLog& log_;
};

// Watches the open NAME file from the first time the question is asked on.
void watchnamefile(TestProgram& t, WriteLog& log) {
    auto earlier = t.keyboard.onwait;
    t.keyboard.onwait = [&t, &log, earlier] {
        if (earlier) earlier();
        if (log.watching || t.statusline().find(kUpdateQuestion) == std::string::npos) return;
        t.prog.db.namefile =
            std::make_unique<WatchedNameFile>(std::move(t.prog.db.namefile), t, log);
        log.watching = true;
    };
}

TEST(WriteBackLoop, AKeyOtherThanEscShowsTheEntryBeingWritten) {
    TestProgram t;
    writependingtable(t);
    WriteLog log;
    watchnamefile(t, log);
    t.typekeys({"F6", "Esc", "y", "idle:2", "a"});
    t.run();
    ASSERT_EQ(log.writes, 20);
    EXPECT_EQ(log.statuses[2].find("Processing"), std::string::npos);
    EXPECT_EQ(log.statuses[3].substr(29), "Processing Entry #3" + std::string(78 - 29 - 19, ' '));
    EXPECT_EQ(log.statuses[19].substr(29, 19), "Processing Entry #3");
    EXPECT_FALSE(t.prog.table.changespending);
}

TEST(WriteBackFailure, StopsKeepsTheRestPendingAndRestoresTheMainScreen) {
    TestProgram t;
    testing::writeplaintable(t, 6);
    auto& table = t.prog.table;
    for (int i = 1; i <= 6; ++i) table.tflags[i] = 1 | 16;
    table.tflags[3] = 1 | 16 | 4 | 32;  // entry 3: both levels, DIL written first
    table.changespending = true;
    const auto before = testing::namefilebytes(t);
    ScreenLog seen(t);
    WriteLog log;
    log.failat = 4;  // entry 3's AIL
    watchnamefile(t, log);
    t.typekeys({"F6", "Esc", "y", "x"});
    t.run();

    EXPECT_EQ(log.writes, 4);
    std::map<std::size_t, int> changed;
    for (int i = 1; i <= 3; ++i) changed[testing::intflagsoffset(i)] = 1;
    expectonly(before, testing::namefilebytes(t), changed);
    EXPECT_EQ(table.tflags[3], 1 | 4 | 32);
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(table.tflags[i], 1 | 16) << i;
    EXPECT_TRUE(table.changespending);
    EXPECT_EQ(seen.textat(seen.size() - 1, 25, 8, 46),
              "Unable to update NAME File at individual #3...");
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_EQ(t.pairat(1, 1), 11);
    EXPECT_EQ(t.pairat(13, 43), 10);

    // The next write-back writes what is left.
    t.typekeys({"F6", "Esc", "y"});
    t.run();
    changed[testing::intflagsoffset(3)] = 5;
    for (int i = 4; i <= 6; ++i) changed[testing::intflagsoffset(i)] = 1;
    expectonly(before, testing::namefilebytes(t), changed);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(table.tflags[i] & (16 | 32), 0) << i;
    EXPECT_FALSE(table.changespending);
}

TEST(WriteBackFailure, ARecordTheFileHoldsOnlyInPartIsNotWritten) {
    TestProgram t;
    testing::writeplaintable(t, 3);
    auto& table = t.prog.table;
    table.tflags[1] = 1 | 16;
    table.tflags[3] = 1 | 16;
    table.changespending = true;
    std::filesystem::resize_file(t.path("DEMO.NAM"), 3 * 100 + 50);  // individual 3 cut short
    const auto before = testing::namefilebytes(t);
    ScreenLog seen(t);
    t.typekeys({"F6", "Esc", "y", "x"});
    t.run();
    expectonly(before, testing::namefilebytes(t), {{testing::intflagsoffset(1), 1}});
    EXPECT_EQ(table.tflags[3], 1 | 16);
    EXPECT_TRUE(table.changespending);
    EXPECT_TRUE(seen.statusshowed("Unable to update NAME File at individual #3..."));
}

TEST(WriteBackAndBuild, TheNextBuildTakesTheWrittenLevels) {
    TestProgram t;
    testing::NameFixture fixture;
    // Individual 4, born WARD, is grouped under her husband's surname BROWN.
    fixture.people = {
        {"ADAMS", 1850}, {"ADAMS", 1900}, {"BROWN", 1870, 0, 'M', 1}, {"WARD", 1860, 0, 'F', 1}};
    fixture.marriages = {{3, 4}};
    fixture.marriedindex = true;
    fixture.write(t);
    const std::initializer_list<std::string_view> limits = {"Enter", "0", "Enter", "x"};
    t.typekeys(limits);
    surnames::buildtable(t.prog);
    ScreenLog seen(t);
    t.typekeys({"F6", "Tab", "Tab", "Tab", "Tab", "*", "F1", "y"});  // line 2, AIL
    t.run();
    t.typekeys(limits);
    surnames::buildtable(t.prog);

    // The browse screen as the edit began: the earliest BROWN is WARD by birth.
    std::size_t browse = 0;
    while (browse < seen.size() && seen.textat(browse, 14, 44, 3) != "DEL") ++browse;
    ASSERT_LT(browse, seen.size());
    EXPECT_EQ(seen.textat(browse, 15, 44, 23), "      2 1850 1900 ADAMS");
    EXPECT_EQ(seen.textat(browse, 16, 44, 23), "      2 1860 1870 BROWN");

    // The AIL went into individual 4, the group's earliest, and came back with the build.
    ASSERT_EQ(t.prog.table.NS, 2);
    EXPECT_EQ(t.prog.table.earlyindiv[2], 4);
    EXPECT_EQ(t.prog.table.tflags[2] & 12, 12);
    EXPECT_EQ(t.prog.table.tflags[1] & 15, 0);
}

}  // namespace
}  // namespace ttafel
