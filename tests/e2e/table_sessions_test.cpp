// F3 for each export base and F6 as a user meets them: the counts and the
// base's mark on the main screen, the browse screen's pages and keys, and the
// interest levels written back into the NAME file.
#include <gtest/gtest.h>

#include <string>

#include "sessions.h"

namespace ttafel::e2e {
namespace {

// Eleven individuals in ten surname groups; the SELECT work file marks ADAMS
// and one BAKER, the relative work file lists the other BAKER, CLARK and DAVIS.
constexpr std::string_view kDatabase =
    "stamp VELDB1\n"
    "files name=DEMO.NAM misc=DEMO.MSC index=DEMO.IDX select=DEMO.SEL rel=DEMO.REL\n"
    "sortkeys 1 2\n"
    "indiv ADAMS | Ann | F | 1801\n"
    "indiv BAKER | Bob | M | 1802\n"
    "indiv BAKER | Bea | F | 1840 | | dil=1\n"
    "indiv CLARK | Cy | M | 1850\n"
    "indiv DAVIS | Di | F | 0\n"
    "indiv EVANS | Ed | M | 1870\n"
    "indiv FOSTER | Flo | F | 1880\n"
    "indiv GREEN | Gus | M | 1890\n"
    "indiv HARRIS | Hal | M | 1900\n"
    "indiv IRWIN | Ida | F | 1910\n"
    "indiv JAMES | Jo | M | 1920\n"
    "select 1 2\n"
    "list 3 4 5\n";

// Gives the tests one known database, so the counts, page positions and levels they expect follow
// from the order of kDatabase. Adding or moving an indiv line shifts them: HARRIS is the ninth
// individual but the eighth table entry.
class TableSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be looked for
        // before the database is made.
        if (IsSkipped()) return;
        createdatabase(terminal, kDatabase);
    }

    // F3 with the default limits.
    void buildtable(std::string_view base, int entries) {
        terminal.keys({"F3"});
        reply(10, "Select BASE:  A) Full File  B) Select File  C) Relative File", {base});
        reply(17, "Enter Maximum Number of Surnames to Record:", {"Enter"});
        // 0 is the lowest level, so nobody is left out for lack of interest.
        reply(21, "Minimum Interest Level to Record (0-3)", {"0"});
        reply(17, "Enter Minimum Size Surname Group to Record:", {"Enter"});
        // Entries are surname groups, not individuals: the full file's eleven people give ten, as
        // the two BAKERs share one.
        reply(22, "Surname Table contains " + std::to_string(entries) + " entries...", {"x"});
        ASSERT_TRUE(waitformainloop(terminal));
    }

    // The qualifier is needed: this member hides the free function of the same name.
    std::string namefiledump() { return e2e::namefiledump(terminal); }

    // Waits for the browse page that starts with the entry of `surname`.
    ::testing::AssertionResult waitforpage(std::string_view surname) {
        // Row 15 is the page's first line and its surname starts at column 62. Waiting for it
        // keeps a later capture from reading the page before.
        return terminal.waituntil(
            [&](const PaneCapture& pane) { return pane.textat(15, 62, 17).starts_with(surname); },
            "the page starting at " + std::string(surname));
    }
};

struct BaseCase {
    // Given in both cases, since the prompt takes either.
    const char* key;
    const char* counts;  // as "(      of      )" shows them
    int markrow, markcol;
    int entries;
};

class EndToEndExportBaseTest : public TableSessionTest, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(EndToEndExportBaseTest, F3BuildsTheTableOfTheChosenBase) {
    const BaseCase& c = GetParam();
    startprogram();
    buildtable(c.key, c.entries);
    PaneCapture pane = terminal.capture();
    EXPECT_EQ(pane.textat(9, 62, 16), c.counts);
    EXPECT_TRUE(inpair(pane, c.markrow, c.markcol, block, 5)) << "the base's letter is marked";
}

// Clearing bit 32 turns 'a' into 'A' and leaves 'B' alone, so the tests are named A, B and C.
INSTANTIATE_TEST_SUITE_P(Bases, EndToEndExportBaseTest,
                         ::testing::Values(BaseCase{"a", "(   11 of    11)", 10, 40, 10},
                                           BaseCase{"B", "(    2 of    11)", 10, 52, 2},
                                           BaseCase{"c", "(    3 of    11)", 11, 40, 3}),
                         [](const auto& info) { return std::string(1, static_cast<char>(info.param.key[0] & ~32)); });

using EndToEndBrowseTest = TableSessionTest;

TEST_F(EndToEndBrowseTest, PagesWithEveryKeyAndWritesAChangedLevelBack) {
    startprogram();
    buildtable("a", 10);
    // Taken after F3, so that a later difference can only come from browsing.
    const std::string before = namefiledump();

    terminal.keys({"F6"});
    ASSERT_TRUE(waitforstatus(terminal, 18, "Press PGUP, PGDN to Browse Table;  F1 to End"));
    PaneCapture pane = terminal.capture();
    EXPECT_EQ(pane.textat(14, 44, 35), "DEL  #     AIL  DIL        1     10");
    EXPECT_EQ(pane.textat(15, 45, 22), "     1 1801 1801 ADAMS");
    // BAKER joins 1802 and 1840 in one line; the dot after 1840 is Bea's dil=1.
    EXPECT_EQ(pane.textat(16, 45, 22), "     2 1802 1840.BAKER");
    EXPECT_EQ(pane.textat(18, 45, 22), "     1 0000 0000 DAVIS");
    EXPECT_EQ(pane.textat(22, 62, 5), "HARRI");

    terminal.keys({"M-f"});
    ASSERT_TRUE(waitforpage("FOSTER"));
    terminal.keys({"C-Home"});
    ASSERT_TRUE(waitforpage("ADAMS"));
    // Moves two entries, from the first to the third, not a whole page.
    terminal.keys({"C-NPage"});
    ASSERT_TRUE(waitforpage("CLARK"));
    terminal.keys({"C-PPage"});
    ASSERT_TRUE(waitforpage("ADAMS"));
    // A page has eight rows but moves seven entries: HARRIS, last on row 22, becomes the first.
    terminal.keys({"NPage"});
    ASSERT_TRUE(waitforpage("HARRIS"));
    pane = terminal.capture();
    EXPECT_EQ(pane.textat(14, 68, 4), "   8");
    EXPECT_EQ(pane.textat(17, 62, 5), "JAMES");
    EXPECT_EQ(pane.textat(18, 44, 35), std::string(35, ' ')) << "the rest of the page is blank";

    // HARRIS's earliest end gets level 3.
    terminal.keys({"Tab"});
    // Typed in the column after the earliest year, where one Tab leads; the asterisk stands for
    // level 3.
    terminal.type("*");
    terminal.keys({"F1"});
    reply(15, "Update NAME File with Interest Level Changes? (Y/N)", {"y"});
    ASSERT_TRUE(waitformainloop(terminal));
    EXPECT_EQ(terminal.capture().textat(14, 53, 18), "TTAFEL INFORMATION");

    std::string expected = before;
    const std::string harris = "surname \"HARRIS\" given \"Hal\" sex \"M\" year 1900 intflags ";
    // The 15 characters replaced are the old flags and their reading. The ail level sits two bits
    // up, so 3 becomes 12. Comparing the whole dump also shows that no other record changed.
    expected.replace(expected.find(harris + "0 (ail 0 dil 0)"), harris.size() + 15, harris + "12 (ail 3 dil 0)");
    EXPECT_EQ(namefiledump(), expected);
}

TEST_F(EndToEndBrowseTest, EscDropsTheEditsOfThePageAndWritesNothing) {
    startprogram();
    buildtable("a", 10);
    const std::string before = namefiledump();

    terminal.keys({"F6"});
    ASSERT_TRUE(waitforstatus(terminal, 18, "Press PGUP, PGDN to Browse Table;  F1 to End"));
    terminal.keys({"Tab"});
    terminal.type(":");
    // Without this wait Esc could come before the edit was shown, and the test would not prove
    // that an edit is dropped.
    ASSERT_TRUE(terminal.waituntil([](const PaneCapture& pane) { return pane.textat(15, 56, 1) == ":"; },
                                   "the level typed"));
    terminal.keys({"Escape"});
    // Esc leads straight back to the main loop, with no question about updating the NAME file.
    ASSERT_TRUE(waitformainloop(terminal));
    EXPECT_EQ(namefiledump(), before);
}

}  // namespace
}  // namespace ttafel::e2e
