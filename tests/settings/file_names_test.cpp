/*
 * Drives the file name form with typed keys and checks what is stored and what else is reset. The
 * tests confirm with F1 or leave with Esc, then look at the handover block, the selection counts,
 * the surname table and the colours on the screen. Where earlier work matters, a hook plants it at
 * the first wait for a key, before the form is opened. A new name file resets everything built, a
 * new select file only a base made from it, and a new misc file nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "database/base_area.h"
#include "database/database_state.h"
#include "platform/handover_block.h"
#include "platform/text.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;
namespace base = database::base;

// Runs `prepare` once the main loop first waits for a key, as if earlier
// functions had left the program in that state.
void beforefirstkey(TestProgram& t, std::function<void(Program&)> prepare) {
    // The hook may be called at every wait, so `done` lets `prepare` run only once; a second run
    // would put back the state the form has just cleared. The flag lives in the lambda itself,
    // which is why it is mutable.
    t.keyboard.onwait = [&t, prepare, done = false]() mutable {
        if (done) return;
        done = true;
        prepare(t.prog);
    };
}

// A built surname table over a chosen export base, its letter marked.
void builtfrom(Program& prog, int exportbase) {
    // The values are arbitrary but not zero, so that a reset can be told from a value that was
    // kept. The marks number 41, one more than filecnt.
    prog.sel.exportbase = exportbase;
    prog.sel.slctcnt = 12;
    prog.sel.filecnt = 40;
    prog.sel.selflag.assign(41, 1);
    prog.table.NS = 7;
    // The pair is set before the mark is painted, so the base letter appears in pair 5, which the
    // tests look for; 1 means the mark is gone.
    forms::colorpair(prog, 5);
    database::markbase(prog, prog.sel.exportbase);
}

// Each base letter's place on the main screen.
struct Mark {
    int row, col;
};
// kNone has no mark but would fall into the default along with kRelFile, so callers have to leave
// it out.
Mark markof(int exportbase) {
    switch (exportbase) {
        case base::kFullFile:
            return {10, 40};
        case base::kSelectFile:
            return {10, 52};
        default:
            return {11, 40};
    }
}

TEST(FileNames, StoresEachFieldInItsOwnNameFittedToTheElementsWidth) {
    // Two elements are given widths other than 14, to show that each keeps its own: B.MSC is
    // padded to 20, while f.ttafel is put in capitals and cut to the 7 of DEMO.TT, giving F.TTAFE.
    HandoverBlock block = defaultblock();
    block.fname[fnames::kMiscFile] = fitted("DEMO.MSC", 20);
    block.fname[fnames::kTtafelFile] = "DEMO.TT";
    TestProgram t(block);
    // Enter goes on to the next row's field; Ctrl+End blanks the rest of a field.
    t.typekeys({"F1", "CtrlEnd", "a.nam", "Enter", "CtrlEnd", "b.msc", "Enter", "CtrlEnd", "c.idx",
                "Enter", "CtrlEnd", "d.rel", "Enter", "CtrlEnd", "e.sel", "Enter", "CtrlEnd",
                "f.ttafel", "F1"});
    t.run();

    const auto& fname = t.prog.block.fname;
    EXPECT_EQ(fname[fnames::kNameFile], "A.NAM         ");
    EXPECT_EQ(fname[fnames::kMiscFile], "B.MSC               ");
    EXPECT_EQ(fname[fnames::kIndexFile], "C.IDX         ");
    EXPECT_EQ(fname[fnames::kRelFile], "D.REL         ");
    EXPECT_EQ(fname[fnames::kSelectFile], "E.SEL         ");
    EXPECT_EQ(fname[fnames::kTtafelFile], "F.TTAFE");
    EXPECT_EQ(t.textat(7, 19, 20), "B.MSC               ");
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(FileNames, EscShowsTheStoredNamesAgainAndStoresNothing) {
    TestProgram t;
    // A copy of the whole block, so a change to any part of it would be noticed and not just one
    // to the two names typed over.
    const HandoverBlock before = t.prog.block;
    t.typekeys({"F1", "xyz", "Enter", "q", "Esc"});
    t.run();
    EXPECT_EQ(t.prog.block, before);
    EXPECT_EQ(t.textat(6, 19, 14), "DEMO.NAM      ");
    EXPECT_EQ(t.textat(7, 19, 14), "DEMO.MSC      ");
}

TEST(FileNames, AnotherMiscNameKeepsTheBaseCountsAndTable) {
    TestProgram t;
    beforefirstkey(t, [](Program& p) { builtfrom(p, base::kFullFile); });
    // The first Enter passes the name file untouched, so the misc name is the only difference when
    // F1 confirms.
    t.typekeys({"F1", "Enter", "CtrlEnd", "OTHER.MSC", "F1"});
    t.run();
    EXPECT_EQ(t.prog.block.fname[fnames::kMiscFile], "OTHER.MSC     ");
    EXPECT_EQ(t.prog.sel.exportbase, base::kFullFile);
    EXPECT_EQ(t.prog.sel.slctcnt, 12);
    EXPECT_EQ(t.prog.sel.filecnt, 40);
    EXPECT_EQ(t.prog.table.NS, 7);
    EXPECT_EQ(t.pairat(10, 40), 5);
}

TEST(FileNames, AnotherNameFileClearsTheBaseTheCountsAndTheTable) {
    // kNone is included because the counts and the table must be cleared even when no base was
    // chosen.
    for (int chosen : {base::kNone, base::kFullFile, base::kSelectFile, base::kRelFile}) {
        SCOPED_TRACE(chosen);
        TestProgram t;
        beforefirstkey(t, [chosen](Program& p) { builtfrom(p, chosen); });
        // Typing replaces the character under the cursor and leaves the rest, so DEMO.NAM becomes
        // XEMO.NAM.
        t.typekeys({"F1", "X", "F1"});
        t.run();
        EXPECT_EQ(t.prog.block.fname[fnames::kNameFile], "XEMO.NAM      ");
        EXPECT_EQ(t.prog.sel.exportbase, base::kNone);
        EXPECT_EQ(t.prog.sel.slctcnt, 0);
        EXPECT_EQ(t.prog.sel.filecnt, 0);
        EXPECT_TRUE(t.prog.sel.selflag.empty());
        EXPECT_EQ(t.prog.table.NS, 0);
        if (chosen != base::kNone) {
            const Mark m = markof(chosen);
            EXPECT_EQ(t.pairat(m.row, m.col), 1);  // the highlight is gone
        }
        // The counts on the screen have to be drawn again as well; clearing only the stored values
        // would leave the old 12 and 40 standing.
        EXPECT_EQ(t.textat(9, 63, 5), "    0");
        EXPECT_EQ(t.textat(9, 72, 5), "    0");
    }
}

TEST(FileNames, AnotherSelectFileVoidsOnlyASelectFileBase) {
    for (int chosen : {base::kFullFile, base::kSelectFile, base::kRelFile}) {
        SCOPED_TRACE(chosen);
        TestProgram t;
        beforefirstkey(t, [chosen](Program& p) { builtfrom(p, chosen); });
        // Four Enters lead past the name, misc, index and rel files to the select file, the fifth
        // field.
        t.typekeys({"F1", "Enter", "Enter", "Enter", "Enter", "CtrlEnd", "PICKED.SEL", "F1"});
        t.run();
        EXPECT_EQ(t.prog.block.fname[fnames::kSelectFile], "PICKED.SEL    ");
        const bool voided = chosen == base::kSelectFile;
        // Only a base taken from the select file depends on its name; the other two keep their
        // base, count, table and mark.
        EXPECT_EQ(t.prog.sel.exportbase, voided ? base::kNone : chosen);
        EXPECT_EQ(t.prog.sel.slctcnt, voided ? 0 : 12);
        EXPECT_EQ(t.prog.table.NS, voided ? 0 : 7);
        EXPECT_EQ(t.prog.sel.filecnt, 40);  // kept either way, with the selection table
        EXPECT_EQ(t.prog.sel.selflag.size(), 41u);
        const Mark m = markof(chosen);
        EXPECT_EQ(t.pairat(m.row, m.col), voided ? 1 : 5);
    }
}

TEST(FileNames, ANameFileElementNotFourteenWideAlwaysCountsAsChanged) {
    HandoverBlock block = defaultblock();
    // The element holds 8 characters while the form works with 14. The padded field therefore
    // differs from the stored name even when nothing is typed, and the base is cleared although
    // the name stored afterwards reads the same.
    block.fname[fnames::kNameFile] = "DEMO.NAM";
    TestProgram t(block);
    beforefirstkey(t, [](Program& p) { builtfrom(p, base::kFullFile); });
    t.typekeys({"F1", "F1"});  // confirmed untouched
    t.run();
    EXPECT_EQ(t.prog.block.fname[fnames::kNameFile], "DEMO.NAM");
    EXPECT_EQ(t.prog.sel.exportbase, base::kNone);
    EXPECT_EQ(t.prog.table.NS, 0);
}

TEST(FileNames, TheChangedNamesReachVelmenu) {
    TestProgram t;
    // F1 stores the name and F9 then leaves for the menu, so the block handed over is made after
    // the change.
    t.typekeys({"F1", "CtrlEnd", "MINE.NAM", "F1", "F9"});
    t.run();
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    auto handed = parseblock(t.handoff.starts[0].block);
    ASSERT_TRUE(std::holds_alternative<HandoverBlock>(handed));
    EXPECT_EQ(std::get<HandoverBlock>(handed).fname[fnames::kNameFile], "MINE.NAM      ");
    // Comparing the whole block shows that nothing else was lost when it was written out and
    // parsed again.
    EXPECT_EQ(std::get<HandoverBlock>(handed), t.prog.block);
}

}  // namespace
}  // namespace ttafel
