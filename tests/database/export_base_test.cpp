/*
 * Drives the export base choice through the keyboard: keys are queued, the program runs on a
 * fixture database, and the selection state in prog.sel is then compared with what stands on the
 * screen. F3Case ties this together by keeping the status line of each key wait, so a test can
 * read the conversation back in order. Damaged work files are made by writing a good one and
 * changing its bytes before the run. One test leaves the keyboard out and calls the open and load
 * functions itself, with a clock that records the messages.
 */
#include "database/export_base.h"

#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "database/open_files.h"
#include "database/record_layouts.h"
#include "platform/text.h"

namespace ttafel {
namespace {

using gedcom::Bytes;
using testing::smallmodel;
using testing::statusof;
using testing::TestProgram;
namespace layout = database::layout;

// Whole status lines, column and padding included, so an equality check also fails when a message
// is shifted or part of an earlier one stays beside it.
const std::string kPrompt = statusof(10, "Select BASE:  A) Full File  B) Select File  C) Relative File");
const std::string kNoneSelected = statusof(27, "No Individuals Selected...");

// A database of `count` individuals.
gedcom::DatabaseModel model(int count) {
    // Surnames repeat in a cycle of seven while the years rise by one: individual 8 is NAME1 of
    // 1808, individual 14 is NAME0 of 1814. Selections and lists are left for the caller to add.
    gedcom::DatabaseModel m;
    for (int n = 1; n <= count; ++n) {
        gedcom::Individual ind;
        ind.surname = "NAME" + std::to_string(n % 7);
        ind.year = static_cast<std::int16_t>(1800 + n);
        m.individuals.push_back(ind);
    }
    return m;
}

// A test program on a database, keeping the status line at every key wait.
struct F3Case {
    TestProgram t;
    std::vector<std::string> statuses;
    explicit F3Case(const gedcom::DatabaseModel& m = smallmodel()) {
        testing::writemodel(t, m);
        // The handler holds this object's address, so an F3Case must stay where it was built.
        // Entry 0 is the line before the first key; with F3 as that key, statuses[1] is the line
        // shown when the base is asked for.
        t.keyboard.onwait = [this] { statuses.push_back(t.statusline()); };
    }
    // Call this after writemodel, which would overwrite the change, and before run, which reads
    // the file. The whole file is rewritten, so a change may also shorten it.
    void patch(std::string_view file, const std::function<void(Bytes&)>& change) {
        Bytes bytes = testing::readbytes(t, file);
        change(bytes);
        testing::writebytes(t, file, bytes);
    }
    std::string slctcntshown() const { return t.textat(9, 63, 5); }
    std::string filecntshown() const { return t.textat(9, 72, 5); }
    // Colour pairs of the letters A, B and C.
    std::vector<int> marks() const { return {t.pairat(10, 40), t.pairat(10, 52), t.pairat(11, 40)}; }
    bool saw(const std::string& status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
    // Element 0 belongs to no individual, so element n is individual n and five individuals give
    // six elements.
    std::vector<int> selflags() const {
        return std::vector<int>(t.prog.sel.selflag.begin(), t.prog.sel.selflag.end());
    }
};

TEST(ExportBase, FullFileSelectsEveryIndividual) {
    F3Case c;
    c.t.typekeys({"F3", "A"});
    c.t.run();
    EXPECT_EQ(c.t.prog.sel.exportbase, 1);
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(c.t.prog.sel.slctcnt, 5);
    EXPECT_EQ(c.t.prog.sel.filecnt, 5);
    EXPECT_EQ(c.slctcntshown(), "    5");
    EXPECT_EQ(c.filecntshown(), "    5");
    EXPECT_EQ(c.marks(), (std::vector<int>{5, 1, 1}));
    ASSERT_GE(c.statuses.size(), 2u);
    EXPECT_EQ(c.statuses[1], kPrompt);
    // The build's first question follows on a status line that the set-up cleared.
    EXPECT_EQ(c.statuses[2].find("Initializing"), std::string::npos);
    // An empty handle: the name file does not stay open after the run.
    EXPECT_FALSE(c.t.prog.db.namefile);
}

TEST(ExportBase, OnlyABCInEitherCaseAndEscAreTaken) {
    F3Case c;
    gedcom::DatabaseModel m = smallmodel();
    // The fixture has already written the small model without lists; writing it again with one
    // list gives C a file to read.
    m.lists = std::vector<gedcom::RelList>{{2, 4}};
    testing::writemodel(c.t, m);
    c.t.typekeys({"F3", "D", "1", "Enter", "F5", "c"});
    c.t.run();
    // D, 1, Enter and F5 each sound once and leave the prompt up. That makes five waits with the
    // same text: four for the refused keys and one for the c.
    EXPECT_EQ(c.t.tone.sounds.size(), 4u);
    ASSERT_GE(c.statuses.size(), 6u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.statuses[static_cast<std::size_t>(i)], kPrompt) << i;
    EXPECT_EQ(c.t.prog.sel.exportbase, 3);
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(c.marks(), (std::vector<int>{1, 1, 5}));
}

TEST(ExportBase, EscAtThePromptKeepsTheBaseAndTheCounts) {
    F3Case c;
    // The first Esc leaves the build that follows A. The second answers the reopened prompt, and
    // this is the one that must change neither the base nor the counts.
    c.t.typekeys({"F3", "A", "Esc", "F3", "Esc"});
    c.t.run();
    EXPECT_EQ(c.t.prog.sel.exportbase, 1);
    EXPECT_EQ(c.marks(), (std::vector<int>{5, 1, 1}));
    EXPECT_EQ(c.slctcntshown(), "    5");
    EXPECT_EQ(c.t.prog.sel.slctcnt, 5);
}

TEST(ExportBase, AnInvalidSelectFileAfterFullFileLeavesBHighlighted) {
    F3Case c;
    // As long as a select file's header but with a wrong signature, so the file is found and then
    // refused.
    testing::writebytes(c.t, "DEMO.SEL", Bytes(101, 'x'));
    c.t.typekeys({"F3", "A", "Esc", "F3", "B", "Enter", "Esc"});
    c.t.run();
    EXPECT_TRUE(c.saw(statusof(27, "Invalid SELECT Work File...")));
    EXPECT_EQ(c.statuses.back(), kPrompt);  // asked again
    // The base moves to B although the file is refused, and it stays there. The selected count on
    // screen drops from 5 to 0, while the file count keeps its 5.
    EXPECT_EQ(c.t.prog.sel.exportbase, 2);
    EXPECT_EQ(c.marks(), (std::vector<int>{1, 5, 1}));
    EXPECT_EQ(c.slctcntshown(), "    0");
    EXPECT_EQ(c.filecntshown(), "    5");
}

TEST(ExportBase, SelectFileFlagsAreNormalisedAndRecounted) {
    F3Case c(model(4));
    gedcom::DatabaseModel m = model(4);
    // Each nonzero byte selects: 1, 7 and 255 all become flag 1. The patch below plants a header
    // count of 1, so the expected 3 can come only from counting the flags again.
    m.selection = std::vector<std::uint8_t>{0, 1, 7, 255};
    testing::writemodel(c.t, m);
    c.patch("DEMO.SEL", [](Bytes& b) { b[layout::select::kSelCount] = 1; });
    c.t.typekeys({"F3", "B"});
    c.t.run();
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_EQ(c.t.prog.sel.slctcnt, 3);
    EXPECT_EQ(c.slctcntshown(), "    3");
    EXPECT_EQ(c.filecntshown(), "    4");
    EXPECT_EQ(c.marks(), (std::vector<int>{1, 5, 1}));
}

// A clock that keeps the status line each time the time is asked for: that is
// the message shown just before the next timed message.
class StatusClock : public platform::Clock {
public:
    platform::Date today() override { return {1993, 12, 21}; }
    platform::TimeOfDay now() override {
        // prog is null until the test has built the Program, which needs the clock first. The line
        // is kept before the time is handed back, so an entry shows the message before the one now
        // being timed.
        seen.push_back(prog ? fitted(rowof(*prog), 78) : "");
        // The seconds number the calls, so 09:05:02 in a message proves that it was the second to
        // ask for the time.
        return {9, 5, static_cast<int>(seen.size())};
    }
    static std::string rowof(const Program& p) {
        std::string s;
        for (int col = 1; col <= 78; ++col) s += static_cast<char>(p.console.charat(25, col));
        return s;
    }
    Program* prog = nullptr;
    std::vector<std::string> seen;
};

TEST(LoadSelectFile, AnnouncesEachDataRecordOnce) {
    struct Case {
        int individuals;
        int extra;
        int announced;
    };
    // One data record holds the flags of 100 individuals: 100 need one record, 101 need two and
    // 250 need three. Extra header records are not announced, so 250 individuals with two of them
    // still give 3.
    for (Case k : {Case{250, 2, 3}, Case{100, 0, 1}, Case{101, 0, 2}, Case{1, 1, 1}}) {
        SCOPED_TRACE(k.individuals);
        TestProgram t;
        gedcom::DatabaseModel m = model(k.individuals);
        m.selection = std::vector<std::uint8_t>(static_cast<std::size_t>(k.individuals), 1);
        m.selectextrahdr = k.extra;
        testing::writemodel(t, m);
        StatusClock clock;
        Program prog(Services{t.keyboard, t.tone, clock, t.files, t.handoff}, t.prog.block);
        clock.prog = &prog;
        // No prompt runs here, so the base is set by hand. The name file is opened before the
        // load, which checks the selection against it.
        prog.sel.exportbase = 2;
        database::opennamefile(prog);
        database::openselectfile(prog);
        database::loadselectfile(prog);
        ASSERT_TRUE(prog.db.openok);
        // The two loading messages and each data record ask for the time once. Since an entry
        // shows the previous message, the text for set 1 is entry 3 and needs a fourth call, which
        // a single data record does not make.
        ASSERT_EQ(clock.seen.size(), static_cast<std::size_t>(2 + k.announced));
        EXPECT_EQ(clock.seen[1], statusof(22, "Loading Select Work File at 09:05:01"));
        EXPECT_EQ(clock.seen[2], statusof(24, "Loading Selection Set at 09:05:02"));
        if (k.announced >= 2) {
            EXPECT_EQ(clock.seen[3], statusof(22, "Selection Set # 1 Loaded at 09:05:03"));
        }
        EXPECT_EQ(prog.sel.filecnt, k.individuals);
        EXPECT_EQ(prog.sel.slctcnt, k.individuals);  // the file's own count, until the recount
        EXPECT_EQ(StatusClock::rowof(prog), std::string(78, ' '));
    }
}

TEST(LoadSelectFile, RefusesFilesThatAreNotThisDatabasesSelection) {
    const std::string invalid = statusof(27, "Invalid SELECT Work File...");
    const std::string unmatched = statusof(21, "Unmatched NAME & Select Work Files...");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        std::string status;
    };
    // The flags follow a header of 101 bytes. Cutting the file to 101 leaves none, and 101 + 4
    // leaves four for five individuals. With three extra header records claimed, the flags would
    // start beyond the end. A sound file of another database gets the other message.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, invalid},
        {"a relative work file", [](Bytes& b) { b[1] = 3; }, invalid},
        {"wrong signature", [](Bytes& b) { b[0] = 'w'; }, invalid},
        {"another database", [](Bytes& b) { b[layout::work::kStamp + 3] ^= 1; }, unmatched},
        {"another individual count", [](Bytes& b) { b[layout::select::kSelIndivCount] = 4; }, unmatched},
        {"no data record", [](Bytes& b) { b.resize(101); }, invalid},
        {"the last individual's byte missing", [](Bytes& b) { b.resize(101 + 4); }, invalid},
        {"extra header records missing", [](Bytes& b) { b[layout::select::kExtraHdr] = 3; }, invalid},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        F3Case c;
        gedcom::DatabaseModel m = smallmodel();
        m.selection = std::vector<std::uint8_t>{1, 1, 0, 0, 1};
        testing::writemodel(c.t, m);
        c.patch("DEMO.SEL", k.change);
        c.t.typekeys({"F3", "B", "Enter", "Esc"});
        c.t.run();
        EXPECT_TRUE(c.saw(k.status));
        EXPECT_EQ(c.statuses.back(), kPrompt);
        EXPECT_EQ(c.t.prog.sel.slctcnt, 0);
        EXPECT_EQ(c.slctcntshown(), "    0");
        EXPECT_EQ(c.marks(), (std::vector<int>{1, 5, 1}));
    }
}

TEST(LoadSelectFile, AShortLastRecordThatHoldsEveryByteIsEnough) {
    F3Case c;
    gedcom::DatabaseModel m = smallmodel();
    m.selection = std::vector<std::uint8_t>{1, 0, 0, 0, 1};
    testing::writemodel(c.t, m);
    // 101 header bytes and five flags are all that is needed; the unused rest of the last record
    // may be absent. One byte less is refused in the test above.
    c.patch("DEMO.SEL", [](Bytes& b) { b.resize(101 + 5); });
    c.t.typekeys({"F3", "B"});
    c.t.run();
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(c.t.prog.sel.slctcnt, 2);
}

TEST(ExportBase, AMissingSelectFileBringsThePromptBack) {
    F3Case c;
    c.t.typekeys({"F3", "B", "Enter", "Esc"});
    c.t.run();
    ASSERT_GE(c.statuses.size(), 4u);
    EXPECT_EQ(c.statuses[2], statusof(25, "Unable to open file DEMO.SEL      ..."));
    EXPECT_EQ(c.statuses[3], kPrompt);
    // A failed open must not leave an empty file behind, or the next B would call it invalid
    // instead of missing.
    EXPECT_FALSE(std::filesystem::exists(c.t.path("DEMO.SEL")));
}

// Rewrites the small database with relative lists in blocks of two entries.
void uselists(F3Case& c, std::vector<gedcom::RelList> lists) {
    gedcom::DatabaseModel m = smallmodel();
    m.lists = std::move(lists);
    // With two entries to a block, a list of three already chains to a second block, so little
    // data is enough to test the chain.
    m.relblocksize = 2;
    testing::writemodel(c.t, m);
}

TEST(ExportBase, RelativeFileSelectsEveryListedIndividualOnce) {
    F3Case c;
    // Five entries name three individuals: 1 and 3 occur twice but are counted once.
    uselists(c, {{1, 3, 5}, {}, {3, 1}});
    c.t.typekeys({"F3", "C"});
    c.t.run();
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(c.t.prog.sel.slctcnt, 3);
    EXPECT_EQ(c.slctcntshown(), "    3");
    EXPECT_EQ(c.filecntshown(), "    5");
    EXPECT_EQ(c.marks(), (std::vector<int>{1, 1, 5}));
}

TEST(ExportBase, EmptyListsSelectNoOneAndTheBuildSaysSo) {
    F3Case c;
    uselists(c, {{}, {}});
    c.t.typekeys({"F3", "C", "Enter"});
    c.t.run();
    EXPECT_EQ(c.t.prog.sel.slctcnt, 0);
    EXPECT_TRUE(c.saw(kNoneSelected));
}

TEST(ExportBase, RelativeFileEntriesOutsideTheDatabaseAreLeftOut) {
    F3Case c;
    // Valid numbers are 1 to 5, so 2 is kept and the others are skipped without refusing the file.
    // Numbers such as -4 and 32767 would index outside the flag table.
    uselists(c, {{0, 2, -4, 6, 32767}});
    c.t.typekeys({"F3", "C"});
    c.t.run();
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(c.t.prog.sel.slctcnt, 1);
}

TEST(ExportBase, ListsThatDoNotHoldTogetherAreRefused) {
    // One list {1, 2, 3}: head record 3, blocks at records 4 (entries 5, 6) and 7 (entry 8).
    namespace rel = layout::rel;
    auto setint = [](Bytes& b, int record, int offset, int value) {
        // Records are numbered from 1, so record 7 starts six record lengths into the file.
        putint16(b.data() + (record - 1) * rel::kRecordLength + offset, static_cast<std::int16_t>(value));
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    // The two loops, 4 to 7 to 4 and 4 to itself, would never end if the chain were followed
    // unchecked. A count of 9 in the block at 7 would claim records 8 to 16.
    const Case cases[] = {
        {"chain loops back", [&](Bytes& b) { setint(b, 7, rel::kNextBlock, 4); }},
        {"block loops to itself", [&](Bytes& b) { setint(b, 4, rel::kNextBlock, 4); }},
        {"first block past the end", [&](Bytes& b) { setint(b, 3, rel::kFirstBlock, 99); }},
        {"entries run past the end", [&](Bytes& b) { setint(b, 7, rel::kBlockCount, 9); }},
        {"more lists than heads", [&](Bytes& b) { setint(b, 2, rel::kLastList, 20); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        F3Case c;
        uselists(c, {{1, 2, 3}});
        c.patch("DEMO.REL", k.change);
        c.t.typekeys({"F3", "C", "Enter", "Esc"});
        c.t.run();
        EXPECT_TRUE(c.saw(statusof(29, "Invalid Work File...")));
        EXPECT_EQ(c.statuses.back(), kPrompt);
        EXPECT_FALSE(c.t.prog.db.relfile);
    }
}

TEST(ExportBase, AFailedRelativeFileLeavesAnEmptyTableAndTheOldCountsOnScreen) {
    F3Case c;
    c.t.typekeys({"F3", "A", "Esc", "F3", "C", "Enter", "Esc"});
    c.t.run();
    EXPECT_TRUE(c.saw(statusof(25, "Unable to open file DEMO.REL      ...")));
    EXPECT_EQ(c.statuses.back(), kPrompt);
    // The flags and the count from the earlier Full File choice are gone from memory, yet the
    // screen still shows 5. A refused select file differs: it shows 0.
    EXPECT_EQ(c.selflags(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.t.prog.sel.filecnt, 5);
    EXPECT_EQ(c.t.prog.sel.slctcnt, 0);
    EXPECT_EQ(c.slctcntshown(), "    5");
}

TEST(ExportBase, ANameFileWithoutIndividualsGoesOnToTheBuild) {
    F3Case c{gedcom::DatabaseModel{}};
    // One Enter for each message: the first comes from the choice of base, the second from the
    // build, which is reached even though there is no one to select.
    c.t.typekeys({"F3", "A", "Enter", "Enter"});
    c.t.run();
    ASSERT_GE(c.statuses.size(), 4u);
    EXPECT_EQ(c.statuses[2], statusof(27, "No Individuals to Select..."));
    EXPECT_EQ(c.statuses[3], kNoneSelected);
    EXPECT_EQ(c.t.prog.sel.slctcnt, 0);
}

TEST(ExportBase, OpenFailuresBringThePromptBack) {
    F3Case c;
    // The name file still opens, so the message shows that A needs the MISC file as well.
    std::filesystem::remove(c.t.path("DEMO.MSC"));
    c.t.typekeys({"F3", "A", "Enter", "Esc"});
    c.t.run();
    ASSERT_GE(c.statuses.size(), 4u);
    EXPECT_EQ(c.statuses[2], statusof(22, "Unable to open file DEMO.MSC      ..."));
    EXPECT_EQ(c.statuses[3], kPrompt);
}

}  // namespace
}  // namespace ttafel
