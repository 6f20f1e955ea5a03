/*
 * Drives the browse screen with typed keys and checks the pages shown, the tones sounded and the
 * flags left in the surname table. A typical test fills the database and table, attaches a
 * ScreenLog before the run, queues F6 and further keys, and looks at the recorded waits
 * afterwards. Wait 0 is the main screen taking F6, so the first page is wait 1. Edits reach the
 * table when a key other than Esc ends the page, which is why many key lists contain a Down.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "surnames/browse_fixture.h"
#include "surnames/surname_table.h"

namespace ttafel {
namespace {

using testing::Entry;
using testing::kUpdateQuestion;
using testing::Person;
using testing::ScreenLog;
using testing::TestProgram;
using testing::typeeach;

constexpr std::string_view kBrowseKeys = "Press PGUP, PGDN to Browse Table;  F1 to End";

TEST(BrowseScreen, ShowsTheEntriesInTheHeaderBox) {
    TestProgram t;
    testing::writedatabase(t, {{"ABCDEFGHIJKLMNOPQRST", 5, 0}, {"OTHER", 1820, 0}, {"LONE", 0, 0}});
    // In the first entry 128 is the delete mark, 8 puts level 2 in bits 2-3 (AIL, shown as ":")
    // and 3 is the level in bits 0-1 (DIL, shown as "*").
    testing::settable(t, {{1, 2, 123, 128 | 8 | 3, 1200}, {3, 3, 12345, 64, 12500}});
    ScreenLog seen(t);
    t.typekeys({"F6"});
    t.run();
    ASSERT_EQ(seen.size(), 2u);  // the menu, then the browse screen
    const std::size_t k = 1;

    EXPECT_EQ(seen.textat(k, 14, 44, 19), "DEL  #     AIL  DIL");
    EXPECT_EQ(seen.pairat(k, 14, 44), 6);
    EXPECT_EQ(seen.textat(k, 14, 68, 4), "   1");
    EXPECT_EQ(seen.textat(k, 14, 75, 4), "   2");
    EXPECT_EQ(seen.pairat(k, 14, 75), 5);
    EXPECT_EQ(seen.textat(k, 23, 44, 35), " Interest Levels: 0=  1=. 2=: 3=*  ");
    EXPECT_EQ(seen.pairat(k, 1, 1), 10);
    EXPECT_EQ(seen.pairat(k, 13, 43), 11);
    EXPECT_EQ(seen.statusline(k), std::string(17, ' ') + std::string(kBrowseKeys) +
                                      std::string(78 - 17 - kBrowseKeys.size(), ' '));

    // Delete mark, count, earliest year and AIL, latest year and DIL, 17 characters of surname.
    EXPECT_EQ(seen.textat(k, 15, 44, 35), " X  123 0005:1820*ABCDEFGHIJKLMNOPQ");
    // The count has four columns, so 12345 keeps only its last four digits. Year 0 shows as 0000
    // and level 0 as a blank.
    EXPECT_EQ(seen.textat(k, 16, 44, 35), "   2345 0000 0000 LONE             ");
    // The three fields that can be edited, at columns 45, 56 and 61, stand out in pair 8; the
    // surname from column 62 on is in pair 2.
    const std::vector<std::pair<int, int>> pairs = {{44, 1}, {45, 8}, {47, 1}, {52, 1}, {56, 8},
                                                    {57, 1}, {61, 8}, {62, 2}, {78, 2}};
    for (auto [col, pair] : pairs) EXPECT_EQ(seen.pairat(k, 15, col), pair) << "column " << col;
    // The box has eight lines, rows 15 to 22. Lines without an entry offer no field, so column 45
    // is in pair 1 there instead of 8.
    for (int row = 17; row <= 22; ++row) {
        EXPECT_EQ(seen.textat(k, row, 44, 35), std::string(35, ' ')) << "row " << row;
        EXPECT_EQ(seen.pairat(k, row, 45), 1) << "row " << row;
    }
}

struct PagingCase {
    const char* name;
    int ns;
    std::vector<std::string> keys;
    std::vector<int> tops;   // first entry shown, on entering and after each key
    std::vector<int> tones;  // tones sounded by then
};

class BrowsePaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(BrowsePaging, PagesOverlapByOneLineAndTheEndsSoundTheTone) {
    const PagingCase& c = GetParam();
    TestProgram t;
    testing::writeplaintable(t, c.ns);
    ScreenLog seen(t);
    t.typekeys({"F6"});
    typeeach(t, c.keys);
    t.typekeys({"Esc"});
    t.run();
    // One wait for F6, one for each key of the case and one for the closing Esc. No wait follows,
    // because the main loop ends once the keys are used up.
    ASSERT_EQ(seen.size(), c.tops.size() + 1);
    for (std::size_t k = 0; k < c.tops.size(); ++k) {
        const int top = c.tops[k];
        SCOPED_TRACE("after key " + std::to_string(k));
        EXPECT_EQ(seen.textat(k + 1, 14, 68, 4), rightaligned(std::to_string(top), 4));
        EXPECT_EQ(seen.tones(k + 1), static_cast<std::size_t>(c.tones[k]));
        for (int r = 1; r <= 8; ++r) {
            const int entry = top + r - 1;
            const std::string shown = seen.textat(k + 1, 14 + r, 62, 9);
            if (entry <= c.ns) {
                EXPECT_EQ(shown, "SURNAME" + rightaligned(std::to_string(entry), 2, '0'));
            } else {
                EXPECT_EQ(seen.textat(k + 1, 14 + r, 44, 35), std::string(35, ' '));
            }
        }
    }
}

// A page holds eight entries and PgDn moves seven, giving tops 1, 8 and 15. With 20 entries the
// page from 15 already shows the last one, so a further PgDn stays and sounds the tone. CtrlPgDn
// fills the last page instead: 20 - 7 = 13, but not below 1 on a short table. With exactly eight
// entries PgDn still moves on, to a page holding entry 8 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowsePaging,
    ::testing::Values(
        PagingCase{"OnePageOfFive", 5, {"PgDn", "PgUp"}, {1, 1, 1}, {0, 1, 2}},
        PagingCase{"EightEntries", 8, {"PgDn", "PgDn", "PgUp"}, {1, 8, 8, 1}, {0, 0, 1, 1}},
        PagingCase{"TwentyEntries",
                   20,
                   {"PgDn", "PgDn", "PgDn", "CtrlPgDn", "CtrlHome", "CtrlPgDn", "CtrlPgUp"},
                   {1, 8, 15, 15, 13, 1, 13, 1},
                   {0, 0, 0, 1, 1, 1, 1, 1}},
        PagingCase{"PgUpBackToTheStart",
                   20,
                   {"PgDn", "PgDn", "PgUp", "PgUp", "PgUp"},
                   {1, 8, 15, 8, 1, 1},
                   {0, 0, 0, 0, 0, 1}},
        PagingCase{"CtrlPgDnOnAShortTable", 3, {"CtrlPgDn"}, {1, 1}, {0, 0}},
        PagingCase{"OtherKeysOnlyShowThePageAgain",
                   20,
                   {"PgDn", "Up", "Down", "F2", "Ins"},
                   {1, 8, 8, 8, 8, 8},
                   {0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries 1-6 have Soundex letter B, 7-20 M.
void writelettertable(TestProgram& t) {
    std::vector<Person> people;
    std::vector<Entry> entries;
    for (int i = 1; i <= 20; ++i) {
        people.push_back({i <= 6 ? "BAKER" : "MILLER", 1900, 0});
        // A key is the letter's place in the alphabet times 1000 plus the three Soundex digits:
        // 2260 is B260 and 13460 is M460.
        entries.push_back({i, i, 1, 0, i <= 6 ? 2260 : 13460});
    }
    testing::writedatabase(t, people);
    testing::settable(t, entries);
}

TEST(BrowseScreen, AltLetterGoesToTheFirstEntryOfThatLetterOrLater) {
    struct Case {
        std::vector<std::string> keys;
        int top;
    };
    // No entry has the letter C, so Alt+C goes on to M at entry 7, and Alt+A to B at entry 1.
    // Nothing lies at or after Z, so Alt+Z leaves the top where the key before it put it, without
    // a tone.
    const std::vector<Case> cases = {
        {{"Alt+M"}, 7}, {{"Alt+C"}, 7},         {{"Alt+B"}, 1},
        {{"Alt+A"}, 1}, {{"PgDn", "Alt+Z"}, 8}, {{"Alt+M", "Alt+Z"}, 7},
    };
    for (const Case& c : cases) {
        TestProgram t;
        writelettertable(t);
        ScreenLog seen(t);
        t.typekeys({"F6"});
        typeeach(t, c.keys);
        t.typekeys({"Esc"});
        t.run();
        // The last wait is the one Esc answered, so it shows the page after the case's final key.
        EXPECT_EQ(seen.textat(seen.size() - 1, 14, 68, 4), rightaligned(std::to_string(c.top), 4))
            << c.keys.back();
        EXPECT_TRUE(t.tone.sounds.empty());
    }
}

// Seven up from 7 would be entry 0, so the top is held at 1 and the tone sounds. From 8 the same
// step lands exactly on 1 and stays silent.
TEST(BrowseScreen, PgUpFromAPageStartingAtSevenGoesToTheFirstWithTheTone) {
    TestProgram t;
    writelettertable(t);
    ScreenLog seen(t);
    t.typekeys({"F6", "Alt+M", "PgUp", "Esc"});
    t.run();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.textat(2, 14, 68, 4), "   7");
    EXPECT_EQ(seen.textat(3, 14, 68, 4), "   1");
    EXPECT_EQ(seen.tones(3), 1u);
}

TEST(BrowseScreen, ReadsBackTheMarkAndTheLevelsBeforeActingOnAKey) {
    TestProgram t;
    testing::writeplaintable(t, 3);
    auto& table = t.prog.table;
    table.tflags[1] = 8 | 2;  // AIL ":" DIL ":"
    table.tflags[2] = 128;
    ScreenLog seen(t);
    // Line 1: "x" marks, "3" is no level, "*" is level 3; line 2: a blank unmarks.
    t.typekeys({"F6", "x3*", " ", "Down", "Esc", "n"});
    t.run();
    // Bits 16 and 32 record a changed DIL and a changed AIL. DIL went from 2 to 3; AIL went from 2
    // to 0, because a character that is no level symbol reads as level 0.
    EXPECT_EQ(table.tflags[1], 128 | 0 | 3 | 16 | 32);
    EXPECT_EQ(table.tflags[2], 0);
    EXPECT_EQ(table.tflags[3], 0);
    EXPECT_TRUE(table.changespending);
    // The page shown again after Down.
    const std::size_t again = seen.size() - 2;  // the wait before Esc
    EXPECT_EQ(seen.textat(again, 15, 44, 18), " X    1 1801 1801*");
    EXPECT_EQ(seen.textat(again, 16, 44, 2), "  ");
    EXPECT_TRUE(seen.statusshowed(kUpdateQuestion));
}

TEST(BrowseScreen, ALevelChangedBackStaysMarkedAsChanged) {
    TestProgram t;
    testing::writeplaintable(t, 2);
    auto& table = t.prog.table;
    table.tflags[1] = 2;
    // Down shows the page again with the cursor back in the first field, so two Tabs are needed
    // each time to reach the DIL of entry 1.
    t.typekeys({"F6", "Tab", "Tab", "*", "Down", "Tab", "Tab", ":", "Down", "Esc", "n"});
    t.run();
    // The level is 2 again, but the second reading does not clear bit 16, so the change still
    // counts as pending.
    EXPECT_EQ(table.tflags[1], 2 | 16);
    EXPECT_TRUE(table.changespending);
}

TEST(BrowseScreen, EscLosesThePagesEditsAndAsksNothing) {
    TestProgram t;
    testing::writeplaintable(t, 10);
    ScreenLog seen(t);
    // Edits of the first page are taken by PgDn; those of the second are lost.
    t.typekeys({"F6", "x", "PgDn", "x*:", "Esc"});
    t.run();
    auto& table = t.prog.table;
    // PgDn stored this mark before Esc was typed. A delete mark is not an interest level, so it
    // leaves nothing pending for the NAME file.
    EXPECT_EQ(table.tflags[1], 128);
    for (int i = 8; i <= 10; ++i) EXPECT_EQ(table.tflags[i], 0) << i;
    EXPECT_FALSE(table.changespending);
    EXPECT_FALSE(seen.statusshowed(kUpdateQuestion));
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(BrowseScreen, AltZeroMarksAndUnmarksTheUndatedEntriesByTurns) {
    TestProgram t;
    testing::writeplaintable(t, 12);
    auto& table = t.prog.table;
    table.tflags[1] = 64;
    table.tflags[11] = 64 | 128;  // on the second page
    table.tflags[2] = 128;        // dated: keeps its own mark
    ScreenLog seen(t);
    // The toggle carries over from one visit to the next.
    t.typekeys({"F6", "Alt+0", "Esc", "F6", "Alt+0", "Esc"});
    t.run();
    // Each visit has three waits: the main screen, the page, and the page after Alt+0. Waits 2 and
    // 5 therefore show the two results.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.textat(2, 15, 45, 1), "X");
    EXPECT_EQ(seen.textat(2, 16, 45, 1), "X");
    EXPECT_EQ(seen.textat(5, 15, 45, 1), " ");
    EXPECT_EQ(seen.textat(5, 16, 45, 1), "X");
    EXPECT_EQ(table.tflags[1], 64);
    // Entry 11 was never on the page shown, so Alt+0 must work through the whole table.
    EXPECT_EQ(table.tflags[11], 64);
    EXPECT_EQ(table.tflags[2], 128);
    // True means that the next Alt+0 will mark; two presses bring it back to that.
    EXPECT_TRUE(table.deltoggle);
    EXPECT_FALSE(table.changespending);
}

TEST(BrowseScreen, AltZeroWithNoUndatedEntryOnlyTurnsTheToggle) {
    TestProgram t;
    testing::writeplaintable(t, 3);
    t.typekeys({"F6", "Alt+0"});
    t.run();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.prog.table.tflags[i], 0);
    EXPECT_FALSE(t.prog.table.deltoggle);
}

TEST(BrowseScreen, AnEmptyTableIsReported) {
    TestProgram t;
    ScreenLog seen(t);
    t.typekeys({"F6", "x"});
    t.run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.textat(1, 25, 27, 25), "Surname Table is Empty...");
    // Pair 11 in the top left corner belongs to the main screen; the browse screen has pair 10
    // there.
    EXPECT_EQ(seen.pairat(1, 1, 1), 11);  // the main screen stays
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(BrowseScreen, AFileThatCannotBeOpenedLeavesTheMainScreen) {
    TestProgram t;
    testing::writeplaintable(t, 3);
    // DEMO.NAM is still present, so the final check matters: no open NAME file may be left behind
    // when the visit fails on the other file.
    std::filesystem::remove(t.path("DEMO.MSC"));
    ScreenLog seen(t);
    t.typekeys({"F6", "x"});
    t.run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.textat(1, 25, 22, 37), "Unable to open file DEMO.MSC      ...");
    EXPECT_EQ(seen.pairat(1, 1, 1), 11);
    EXPECT_FALSE(t.prog.db.namefile);
}

}  // namespace
}  // namespace ttafel
