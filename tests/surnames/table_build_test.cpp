/*
 * Runs the surname table build on small databases and checks the entries it records, the limits it
 * asks for and the messages it shows. A test writes the files, queues the keys that answer the
 * prompts, and then starts the build directly or with F3 from the main loop. A callback stores the
 * status line at the waits for a key, so prompts can be checked by position. In expected entries
 * the flags join AIL bits (4 and 8) with DIL bits (1 and 2), and 64 is kUndated.
 */
#include "surnames/table_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "name_fixture.h"
#include "surnames/surname_table.h"

namespace ttafel::surnames {
namespace {

using testing::FixturePerson;
using testing::NameFixture;
using testing::statusof;
using testing::TestProgram;

struct Entry {
    int early, late, rcnt, flags, key;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a mismatching entry in the order
// of its initializer.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << e.early << ", " << e.late << ", " << e.rcnt << ", " << e.flags << ", " << e.key
        << "}";
}

// Reads entries 1 to NS in table order, not through seq. It also expects seq to be 1, 2, 3 and so
// on, so a test that calls it checks that a fresh table is unsorted.
std::vector<Entry> entries(const SurnameTable& t) {
    std::vector<Entry> out;
    for (int i = 1; i <= t.NS; ++i) {
        out.push_back({t.earlyindiv[i], t.lateindiv[i], t.RCNT[i], t.tflags[i], t.sdxkey[i]});
        EXPECT_EQ(t.seq[i], i);
    }
    return out;
}

// Keys that keep the maximum and the group size and give minimum level 0.
const std::initializer_list<std::string_view> kDefaultLimits = {"Enter", "0", "Enter"};

class TableBuild : public ::testing::Test {
  protected:
    // With the default keys, shown[0] to shown[2] are the three limit prompts, and shown[3] is the
    // first message after them.
    TableBuild() {
        tp.keyboard.onwait = [this] { shown.push_back(tp.statusline()); };
    }

    // Not for tests that change the selection or cut a file after writing: write sets both up
    // anew, so those tests do the three steps themselves.
    void build(const NameFixture& fixture,
               std::initializer_list<std::string_view> keys = kDefaultLimits) {
        fixture.write(tp);
        tp.typekeys(keys);
        buildtable(tp.prog);
    }

    // What the status line showed while the build waited for key number k (from 0).
    std::string shownat(std::size_t k) const { return k < shown.size() ? shown[k] : "(no wait)"; }
    std::string lastshown() const { return shown.empty() ? "(no wait)" : shown.back(); }

    TestProgram tp;
    std::vector<std::string> shown;
    SurnameTable& table = tp.prog.table;
};

// A NAME file cut short: the build says so before it starts, and builds only
// when told to go on.
TEST(TableBuildFromMenu, F3TellsANameFileShorterThanItsHeader) {
    for (const char* answer : {"N", "Y"}) {
        SCOPED_TRACE(answer);
        TestProgram tp;
        testing::writemodel(tp, testing::smallmodel());
        // Cutting the end leaves the header's count of 5 in place. The first two waits are for F3
        // and A, so the question is shown[2].
        std::filesystem::resize_file(tp.path("DEMO.NAM"), 400);  // 3 of the 5 individuals
        std::vector<std::string> shown;
        tp.keyboard.onwait = [&] { shown.push_back(tp.statusline()); };
        tp.typekeys({"F3", "A", answer, "Enter", "0", "Enter", "Enter"});
        tp.run();
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown[2],
                  statusof(8, "NAME File is incomplete...3 of 5 Individuals...Continue (Y/N)?"));
        if (std::string_view(answer) == "N") {
            EXPECT_EQ(shown[3], std::string(78, ' ')) << "back in the main loop, no limits asked";
            EXPECT_EQ(tp.prog.table.NS, 0);
        } else {
            EXPECT_EQ(shown[3], statusof(17, "Enter Maximum Number of Surnames to Record:1000"));
            EXPECT_EQ(shown.back(), statusof(22, "Surname Table contains 2 entries..."));
        }
    }
}

TEST(TableBuildFromMenu, F3BuildsTheTableOfTheChosenBase) {
    struct Case {
        bool marriedindex;
        std::vector<int> rcnt;  // BAKER, JONES, SMITH and, unless married names, WARD
        const char* count;
    };
    // With the married index the one WARD individual counts under SMITH, 2 + 1 = 3: a group
    // disappears while the total stays 5.
    for (const Case& c : {Case{false, {1, 1, 2, 1}, "Surname Table contains 4 entries..."},
                          Case{true, {1, 1, 3}, "Surname Table contains 3 entries..."}}) {
        TestProgram tp;
        auto model = testing::smallmodel();
        model.marriedindex = c.marriedindex;
        testing::writemodel(tp, model);
        std::string last;
        tp.keyboard.onwait = [&] { last = tp.statusline(); };
        tp.typekeys({"F3", "A", "Enter", "0", "Enter", "Enter"});
        tp.run();
        const auto& table = tp.prog.table;
        std::vector<int> rcnt(table.RCNT.begin() + 1, table.RCNT.begin() + 1 + table.NS);
        EXPECT_EQ(rcnt, c.rcnt) << c.marriedindex;
        EXPECT_EQ(last, statusof(22, c.count));
    }
}

TEST_F(TableBuild, TakesTheEarliestAndLatestOfAGroup) {
    NameFixture f;
    // BROWN has the code B650 and B is letter 2, so the key is 2 * 1000 + 650 = 2650. The 8 of
    // individual 1 is missing from the expected flags, so they are not a union over the group.
    f.people = {{"BROWN", 1850, 8},
                {"BROWN", 0},
                {"BROWN", 1820, 0},
                {"BROWN", 1900, 1},
                {"BROWN", 1900, 3}};
    build(f);
    // Earliest C with AIL 0, latest E (the last of the equal largest years) with DIL 3.
    EXPECT_EQ(entries(table), (std::vector<Entry>{{3, 5, 5, 3, 2650}}));
    EXPECT_EQ(lastshown(), statusof(22, "Surname Table contains 1 entries..."));
    EXPECT_EQ(table.curseq, 1);
}

TEST_F(TableBuild, UndatedAndOutOfRangeYears) {
    NameFixture f;
    f.people = {
        {"ALLEN", 0, 4},    {"ALLEN", 0, 2},  {"ALLEN", 0, 1},  // all undated
        {"BAKER", 9999, 2}, {"BAKER", 0, 8},  {"BAKER", 0, 3},  // 9999 is no earliest
        {"CROSS", -20, 4},  {"CROSS", -3, 2}, {"CROSS", -3, 1}, {"CROSS", -7, 3},  // all negative
    };
    build(f);
    // CROSS covers 7 to 10: the largest year, -3, occurs twice and the second holder, 9, is the
    // latest. Years below zero leave a group undated just as 0 does. In the BAKER entry the 8 can
    // come only from individual 5, the one member carrying it, though both ends name individual 4.
    EXPECT_EQ(entries(table), (std::vector<Entry>{
                                  {1, 3, 3, 4 | 1 | tflag::kUndated, 1450},
                                  {4, 4, 3, 8 | 2, 2260},  // the latest stands for both ends
                                  {7, 9, 4, 4 | 1 | tflag::kUndated, 3620},
                              }));
}

// Surnames are compared exactly: Smith and SMITH stay apart although both have the key 19530.
// "123" and the blank surname contain no letters, so they get no key and no entry.
TEST_F(TableBuild, GroupsBySurnameExactlyInIndexOrder) {
    NameFixture f;
    f.people = {{"Smith", 1900}, {"SMITH", 1901}, {"JONES", 1800}, {"OTHER", 1850},
                {"JONES", 1810}, {"123"},         {"          "}};
    // 4 is not selected, 0 and 99 name no individual: none of them splits the JONES group.
    f.index = {1, 2, 3, 4, 0, 99, 5, 6, 7};
    f.write(tp);
    // Must follow write, which sets the flag of each individual to 1.
    tp.prog.sel.selflag[4] = 0;
    tp.typekeys(kDefaultLimits);
    buildtable(tp.prog);
    EXPECT_EQ(entries(table), (std::vector<Entry>{
                                  {1, 1, 1, 0, 19530},
                                  {2, 2, 1, 0, 19530},
                                  {3, 5, 2, 0, 10520},
                              }));
}

TEST_F(TableBuild, GroupsMarriedWomenUnderTheirSpousesSurname) {
    NameFixture f;
    f.marriedindex = true;
    // Individual 2 takes SMITH through marriage 1 and supplies that group's latest year and DIL 1.
    // Individual 3 has no marriage record, so she alone remains under JONES.
    f.people = {{"SMITH", 1880, 0, 'M', 1}, {"JONES", 1885, 1, 'F', 1}, {"JONES", 1850, 4, 'F'}};
    f.marriages = {{1, 2}};
    build(f);
    EXPECT_EQ(entries(table), (std::vector<Entry>{{1, 2, 2, 1, 19530}, {3, 3, 1, 4 | 0, 10520}}));
}

TEST_F(TableBuild, AnIndividualMissingFromTheNameFileIsNotTaken) {
    NameFixture f;
    f.people = {{"ADAMS", 1800}, {"ADAMS", 1900}};
    f.write(tp);
    std::filesystem::resize_file(tp.path("TEST.NAM"), 250);  // individual 2 is cut short
    // The question about the short file comes before the limits, so its answer is queued first.
    // The index still lists individual 2, yet the group counts only 1.
    tp.typekeys({"Y"});  // go on with the incomplete file
    tp.typekeys(kDefaultLimits);
    buildtable(tp.prog);
    EXPECT_EQ(entries(table), (std::vector<Entry>{{1, 1, 1, 0, 1352}}));
}

TEST_F(TableBuild, LeavesOutGroupsBelowTheLimits) {
    NameFixture f;
    f.people = {{"ADAMS", 1800, 4 | 2}, {"BLACK", 1800, 4 | 1}, {"CLARK", 1800, 8 | 0},
                {"DAVIS", 1800},        {"DAVIS", 1801},        {"EVANS", 1800},
                {"EVANS", 1801},        {"EVANS", 1802}};
    struct Case {
        const char* levelkey;
        int mingroup;
        int minlevel;
        std::vector<int> firsts;  // earliest individual of each entry
    };
    // A group passes when its AIL or its DIL reaches the level: 4 | 2 is AIL 1 with DIL 2, and 8
    // is AIL 2 with DIL 0, so both pass level 2. A typed 7 becomes 3. At level 0 the group size
    // decides: 3 keeps only EVANS, 2 keeps DAVIS as well.
    const Case cases[] = {
        {"2", 5, 2, {1, 3}},  // AIL 1 with DIL 2 passes, AIL 1 with DIL 1 does not
        {"7", 5, 3, {}},
        {"x", 3, 0, {6}},  // a letter gives level 0; groups of 1 or 2 are left out
        {"0", 2, 0, {4, 6}},
    };
    for (const auto& c : cases) {
        TestProgram run;
        f.write(run);
        run.prog.table.mingroup = c.mingroup;
        run.typekeys({"Enter", c.levelkey, "Enter"});
        buildtable(run.prog);
        std::vector<int> firsts;
        for (const auto& e : entries(run.prog.table)) firsts.push_back(e.early);
        EXPECT_EQ(firsts, c.firsts) << c.levelkey;
        EXPECT_EQ(run.prog.table.minlevel, c.minlevel);
        if (c.minlevel > 0) {
            EXPECT_EQ(run.prog.table.mingroup, 1) << "the group size is not asked";
        }
    }
}

TEST_F(TableBuild, StopsWhenTheTableIsFull) {
    NameFixture f;
    f.people = {{"ADAMS"}, {"ADAMS"}, {"BLACK"}, {"CLARK"}, {"CLARK"}, {"DAVIS"}, {"EVANS"}};
    table.maxsurnames = 2;
    build(f);
    // BLACK is recorded when CLARK's first individual, entry 4, arrives; CLARK is dropped.
    EXPECT_EQ(entries(table), (std::vector<Entry>{{1, 2, 2, 64, 1352}, {3, 3, 1, 64, 2420}}));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shownat(3), statusof(17, "Exceeded Surname Table Size at sequence #4..."));
    EXPECT_EQ(shownat(4), statusof(22, "Surname Table contains 2 entries..."));
}

TEST_F(TableBuild, TypedLimitsLoseTheirFraction) {
    NameFixture f;
    f.people = {{"ADAMS"}, {"ADAMS"}, {"BLACK"}, {"BLACK"}, {"CLARK"}, {"CLARK"}, {"DAVIS"}};
    // Fractions are cut, not rounded: 2.9 gives 2 and 1.9 gives 1. Rounding to 3 and 2 would let
    // CLARK in as a third entry.
    build(f, {"2.9", "CtrlEnd", "Enter", "0", "1.9", "CtrlEnd", "Enter"});
    EXPECT_EQ(table.maxsurnames, 2);
    EXPECT_EQ(table.mingroup, 1);
    EXPECT_EQ(table.NS, 2);
    EXPECT_EQ(shownat(0).substr(16, 47), "Enter Maximum Number of Surnames to Record:1000");
    // The position of a later prompt depends on how many keys were typed before it, so the whole
    // list is searched.
    auto asked = [&](const std::string& line) {
        return std::find(shown.begin(), shown.end(), line) != shown.end();
    };
    EXPECT_TRUE(asked(statusof(21, "Minimum Interest Level to Record (0-3)")));
    EXPECT_TRUE(asked(statusof(17, "Enter Minimum Size Surname Group to Record:   1")));
}

TEST_F(TableBuild, AMaximumOfZeroTakesNoEntry) {
    NameFixture f;
    f.people = {{"ADAMS"}, {"BLACK"}};
    table.maxsurnames = 0;
    build(f);
    // Room is checked when a new group starts, so with a maximum of 0 the first index entry
    // already ends the build.
    EXPECT_EQ(table.NS, 0);
    EXPECT_EQ(shownat(3), statusof(17, "Exceeded Surname Table Size at sequence #1..."));
}

TEST_F(TableBuild, KeysDuringTheWalk) {
    NameFixture f;
    f.people = {{"ADAMS"}, {"ADAMS"}, {"BLACK"}, {"CLARK"}};
    // A key shows the progress; Esc ends the walk after its entry, and the
    // group open then is still recorded.
    std::vector<std::string> polled;
    tp.keyboard.onpoll = [&] { polled.push_back(tp.statusline()); };
    build(f, {"Enter", "0", "Enter", "idle:1", "x", "Esc"});
    EXPECT_EQ(entries(table), (std::vector<Entry>{{1, 2, 2, 64, 1352}, {3, 3, 1, 64, 2420}}));
    ASSERT_EQ(polled.size(), 3u);
    EXPECT_EQ(polled[1], statusof(27, "Building Surname Info Table"));
    // Still 0 entries at #2, because ADAMS is recorded only when another surname arrives at #3.
    // The callback runs before the key is read, so what x brings up is seen at the next poll.
    EXPECT_EQ(polled[2], statusof(18, "Processing Sequence #2 (0 Table entries)"));
    EXPECT_EQ(lastshown(), statusof(22, "Surname Table contains 2 entries..."));
}

TEST_F(TableBuild, EscAtTheEntryThatFillsTheTable) {
    NameFixture f;
    f.people = {{"ADAMS"}, {"BLACK"}, {"CLARK"}};
    table.maxsurnames = 1;
    // The Esc is read at entry 2, the same entry that completes ADAMS and fills the table; the
    // message about the size still appears.
    build(f, {"Enter", "0", "Enter", "idle:1", "Esc"});
    EXPECT_EQ(table.NS, 1);
    EXPECT_EQ(shownat(3), statusof(17, "Exceeded Surname Table Size at sequence #2..."));
}

TEST_F(TableBuild, RefusalsAndEscLeaveTheRightTable) {
    // Plants one old entry, so NS afterwards tells whether the build kept the previous table (1)
    // or dropped it (0).
    auto oldtable = [](TestProgram& run) {
        auto& t = run.prog.table;
        t.NS = 1;
        t.earlyindiv = t.lateindiv = t.RCNT = t.tflags = t.sdxkey = t.seq = {0, 1, 0, 0, 0};
        t.curseq = 2;
    };
    NameFixture f;
    f.people = {{"ADAMS"}};
    {
        TestProgram run;
        f.write(run);
        run.prog.sel.slctcnt = 0;
        oldtable(run);
        run.keyboard.onwait = [&] {
            EXPECT_EQ(run.statusline(), statusof(27, "No Individuals Selected..."));
        };
        run.typekeys({"Enter"});
        buildtable(run.prog);
        EXPECT_EQ(run.prog.table.NS, 1);
    }
    {
        TestProgram run;
        // The fixture is shared with the cases below, so the sort field goes back to 1 once this
        // file is written.
        f.sortfield = 2;
        f.write(run);
        f.sortfield = 1;
        oldtable(run);
        run.keyboard.onwait = [&] {
            EXPECT_EQ(run.statusline(),
                      statusof(17, "Primary Sort field for INDEX must be Surname..."));
        };
        run.typekeys({"Enter"});
        buildtable(run.prog);
        EXPECT_EQ(run.prog.table.NS, 1);
    }
    struct Case {
        std::initializer_list<std::string_view> keys;
        int ns;
    };
    // Esc at the first prompt keeps the old table. Once the maximum is accepted the old entries
    // are gone, so Esc at the level or group size prompt leaves 0.
    const Case escapes[] = {{{"Esc"}, 1}, {{"Enter", "Esc"}, 0}, {{"Enter", "0", "Esc"}, 0}};
    for (const auto& c : escapes) {
        TestProgram run;
        f.write(run);
        oldtable(run);
        run.typekeys(c.keys);
        buildtable(run.prog);
        EXPECT_EQ(run.prog.table.NS, c.ns) << c.keys.size() << " keys";
        EXPECT_EQ(run.keyboard.pending(), 0u);
    }
}

}  // namespace
}  // namespace ttafel::surnames
