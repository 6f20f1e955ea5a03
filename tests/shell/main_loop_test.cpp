/*
 * Runs the program from start-up to its end on scripted keys and checks the menu loop around the
 * functions, the F9 hand-over to VELMENU and the cases start-up decides by itself. The hand-over
 * double records each successful start and can be told to fail a number of times first, which is
 * what brings up the disk prompt.
 */
#include <gtest/gtest.h>

#include "platform/handover_block.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

TEST(MainLoop, HighlightsTheChosenLabelAndRestoresItOnReturn) {
    TestProgram t;
    t.typekeys({"F1"});
    t.run();
    EXPECT_EQ(t.textat(14, 8, 2), "F1");
    EXPECT_EQ(t.pairat(14, 8), 1);  // restored on the way back to the loop
    EXPECT_EQ(t.prog.menukey, 59);

    // A second program goes through two functions in one run, so both labels have to be back in
    // pair 1 at the end.
    TestProgram u;
    u.typekeys({"F1", "F3"});
    u.keyboard.idle(0);
    u.run();
    EXPECT_EQ(u.pairat(14, 8), 1);
    EXPECT_EQ(u.pairat(16, 8), 1);
    EXPECT_EQ(u.textat(16, 8, 2), "F3");
}

TEST(MainLoop, HighlightStaysWhileTheFunctionRuns) {
    // F9 with VELMENU missing keeps its label highlighted while the prompt is up.
    TestProgram t;
    // One failed start brings up the prompt and no key is left to answer it, so the screen read
    // after the run still has the label in pair 6.
    t.handoff.failures = 1;
    t.typekeys({"F9"});
    t.run();
    EXPECT_EQ(t.textat(21, 8, 2), "F9");
    EXPECT_EQ(t.pairat(21, 8), 6);
}

TEST(MainLoop, RefusesOrdinaryKeysAndOtherFunctionKeysWithTheTone) {
    TestProgram t;
    // None of these six keys has a function in the menu, so six tones are expected, with pitch and
    // length taken from the block.
    t.typekeys({"a", "Enter", "F7", "F10", "PgDn", "Esc"});
    t.run();
    ASSERT_EQ(t.tone.sounds.size(), 6u);
    EXPECT_EQ(t.tone.sounds[0].freq, t.prog.block.tonefreq);
    EXPECT_EQ(t.tone.sounds[0].ticks, t.prog.block.tonedur);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(MainLoop, StatusLineIsBlankAndFilesClosedOnEveryPass) {
    TestProgram t;
    t.typekeys({"F2"});
    t.run();
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_FALSE(t.prog.db.namefile);
    EXPECT_FALSE(t.prog.report.output);
}

TEST(ReturnToMenu, HandsTheUnchangedBlockToVelmenu) {
    TestProgram t;
    // Formatted before the run, so that a change made on the way to the hand-over shows as a
    // difference.
    const std::string handed = formatblock(t.prog.block);
    t.typekeys({"F9"});
    EXPECT_EQ(t.run(), 0);
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    EXPECT_EQ(t.handoff.starts[0].program, "VELMENU");
    EXPECT_EQ(t.handoff.starts[0].block, handed);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(ReturnToMenu, AsksForTheProgramDiskUntilVelmenuStarts) {
    TestProgram t;
    // Two failures and one success make three attempts. Esc counts as a retry here, unlike at the
    // printer table's prompt, where it gives up.
    t.handoff.failures = 2;
    t.typekeys({"F9", "Esc", "x"});
    EXPECT_EQ(t.run(), 0);
    EXPECT_EQ(t.handoff.attempts, 3);
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    // The prompt was cleared after the last key, in the frame's colours.
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_EQ(t.pairat(25, 1), 11);

}

TEST(ReturnToMenu, ShowsTheProgramDiskPromptInFrameColours) {
    TestProgram t;
    t.handoff.failures = 1;
    t.typekeys({"F9", "x"});
    std::string shown;
    int pair = 0;
    t.keyboard.onwait = [&] {
        // Keeps only the first sight of the prompt and passes over waits that come before it.
        if (!shown.empty() || t.statusline().find("PROGRAM") == std::string::npos) return;
        shown = t.statusline();
        pair = t.pairat(25, 22);
    };
    t.run();
    EXPECT_EQ(shown, std::string(21, ' ') + "Put PROGRAM disk in default drive..." +
                         std::string(21, ' '));
    EXPECT_EQ(pair, 11);
}

TEST(StartUp, EmptyBlockStartsVelinitAndNothingElse) {
    TestProgram t{HandoverBlock{}};
    t.typekeys({"F1"});
    EXPECT_EQ(t.run(), 0);
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    EXPECT_EQ(t.handoff.starts[0].program, "velinit");
    EXPECT_EQ(t.rowtext(1), std::string(80, ' '));  // nothing drawn
    EXPECT_EQ(t.keyboard.pending(), 1u);              // no key read
}

TEST(StartUp, TakesTodayAndThePrinterBytesFromTheBlock) {
    TestProgram t;
    // Must be set before the run, because start-up turns the date into text. A day below 10 gets a
    // leading blank.
    t.clock.date = {1993, 1, 5};
    t.run();
    EXPECT_EQ(t.prog.today, " 5 Jan 1993");
    EXPECT_EQ(t.prog.printer.psetup, 1);
    EXPECT_EQ(t.prog.printer.fwidth, 80);
    EXPECT_EQ(t.prog.printer.flength, 66);
    EXPECT_EQ(t.prog.printer.fmargin, 0);
    EXPECT_EQ(t.prog.normalattr, platform::attrof(7, 1));
}

}  // namespace
}  // namespace ttafel
