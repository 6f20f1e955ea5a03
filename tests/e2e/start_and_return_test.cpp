// Starting the program as the suite does, its main screen, and F9 back to the menu.
#include <gtest/gtest.h>

#include "sessions.h"
#include "shell/default_block.h"

namespace ttafel::e2e {
namespace {

TEST(EndToEndStartTest, WithoutABlockVelinitWritesOneAndTheMenuStartsTheProgram) {
    TTAFEL_REQUIRE_TMUX();
    TmuxTerminal terminal;
    terminal.start(ttafel());
    ASSERT_TRUE(waitformenu(terminal));
    EXPECT_EQ(readblock(terminal), defaultblock());

    terminal.type("1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(waitformainscreen(terminal));
}

TEST(EndToEndStartTest, MainScreenFramesShowInTheirColourPairs) {
    TTAFEL_REQUIRE_TMUX();
    TmuxTerminal terminal;
    const HandoverBlock block = defaultblock();
    writeblock(terminal, block);
    terminal.start(ttafel());
    ASSERT_TRUE(waitformainscreen(terminal));
    PaneCapture pane = terminal.capture();

    EXPECT_EQ(pane.rowtext(1), "╔" + repeated("═", 77) + "╗ ");
    struct Place {
        int row, col, pair;
    };
    for (Place p : {Place{1, 1, 11}, {1, 40, 11}, {1, 79, 11}, {12, 79, 11}, {24, 1, 11}, {24, 42, 11},
                    {13, 43, 10}, {13, 79, 10}, {20, 43, 10}, {24, 43, 10}, {24, 79, 10},
                    {2, 2, 1}, {12, 40, 1}, {23, 2, 1}}) {
        EXPECT_TRUE(inpair(pane, p.row, p.col, block, p.pair));
    }
}

TEST(EndToEndStartTest, F9HandsTheBlockBackToTheMenu) {
    TTAFEL_REQUIRE_TMUX();
    TmuxTerminal terminal;
    HandoverBlock block = defaultblock();
    block.sparearr[2] = "kept";  // values the program does not use travel back as they came
    block.spareint = 7;
    writeblock(terminal, block);
    terminal.start(ttafel());
    ASSERT_TRUE(waitformainscreen(terminal));

    terminal.keys({"F9"});
    ASSERT_TRUE(waitformenu(terminal));
    EXPECT_EQ(readblock(terminal), block);

    terminal.type("9");
    terminal.keys({"Enter"});
    EXPECT_TRUE(waitforexit(terminal, 0));
}

}  // namespace
}  // namespace ttafel::e2e
