// Starting the program as the suite does, and F9 back to the menu.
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
