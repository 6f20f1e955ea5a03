// Starting the program as the suite does, and F9 back to the menu.
#include <gtest/gtest.h>

#include <fstream>

#include "sessions.h"
#include "platform/default_block.h"

namespace ttafel::e2e {
namespace {

using EndToEndStartTest = SessionTest;

TEST_F(EndToEndStartTest, WithoutABlockVelinitWritesOneAndTheMenuStartsTheProgram) {
    terminal.start(ttafel());
    ASSERT_TRUE(waitformenu(terminal));
    EXPECT_EQ(readblock(terminal), defaultblock());

    terminal.type("1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(waitformainscreen(terminal));
}

TEST_F(EndToEndStartTest, F9HandsTheBlockBackToTheMenu) {
    block.sparearr[2] = "kept";  // values the program does not use travel back as they came
    block.spareint = 7;
    startprogram();
    EXPECT_EQ(returntomenu(), block);

    terminal.type("9");
    terminal.keys({"Enter"});
    EXPECT_TRUE(waitforexit(terminal, 0));
}

TEST_F(EndToEndStartTest, WithoutTheMenuProgramF9AsksForTheProgramDiskUntilItIsThere) {
    block.fgcolor[11] = 14;  // the frame's colours differ from those of the status line
    block.bgcolor[11] = 4;
    const std::filesystem::path programs = terminal.dir().parent_path() / "programs";
    std::filesystem::create_directory(programs);
    Launch launch = ttafel();
    launch.env = {{"VELMORA_BIN", programs.string()}};
    startprogram(launch);

    terminal.keys({"F9"});
    ASSERT_TRUE(waitforstatus(terminal, 22, "Put PROGRAM disk in default drive..."));
    // The prompt replaces the whole status line, in the frame's colours.
    const PaneCapture pane = terminal.shown();
    for (int col = 1; col <= 78; ++col) {
        EXPECT_TRUE(pane.cell(25, col).reported) << "column " << col << pane.text();
        EXPECT_TRUE(inpair(pane, 25, col, block, 11));
    }
    EXPECT_FALSE(inpair(pane, 25, 79, block, 11)) << "column 79 is never written";
    terminal.keys({"Enter"});  // tries again, and fails again
    ASSERT_TRUE(waitforstatus(terminal, 22, "Put PROGRAM disk in default drive..."));

    std::filesystem::copy_file(TmuxTerminal::built("velmenu"), programs / "velmenu");
    terminal.keys({"Escape"});  // Esc too only tries again
    ASSERT_TRUE(waitformenu(terminal));
    EXPECT_EQ(readblock(terminal), block);
}

// The block's text reaches the terminal in the message; what it holds must
// not act on the terminal.
TEST_F(EndToEndStartTest, ADamagedBlockIsToldInPrintableTextAndTheTerminalKeepsItsScreenAndTitle) {
    std::string text = formatblock(block);
    const std::string damaged = "spareint \x1b]0;PWNED\x07\x1b[2J" + std::string(100000, 'x');
    text.replace(text.find("spareint 0"), 10, damaged);
    std::ofstream(terminal.dir() / "velmora.blk", std::ios::binary) << text;
    Launch launch = ttafel();
    launch.argv.insert(launch.argv.begin(), {"sh", "-c", "echo shown before; exec \"$0\""});
    terminal.start(launch);

    ASSERT_TRUE(waitforexit(terminal, 2));
    const PaneCapture pane = terminal.capture();
    EXPECT_TRUE(pane.rowtext(1).starts_with("shown before")) << "the screen was cleared:"
                                                             << pane.text();
    // One message of two rows' width, the value cut after 24 bytes.
    EXPECT_TRUE(pane.rowtext(2).starts_with(
        "ttafel: the hand-over block velmora.blk is damaged at line 4: spareint: \"\\x1b]0;"))
        << pane.text();
    EXPECT_TRUE(
        pane.rowtext(3).starts_with("PWNED\\x07\\x1b[2Jxxxxxxxxxx\"... is not a whole number"))
        << pane.text();
    EXPECT_TRUE(pane.rowtext(4).starts_with("[exit 2]")) << pane.text();
    EXPECT_NE(terminal.title(), "PWNED");
}

// For terminals that keep the function keys for themselves.
TEST_F(EndToEndStartTest, AltDigitStandsForTheFunctionKey) {
    startprogram();
    terminal.keys({"M-4"});
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change HEADER INFO, then Press F1"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitformainloop(terminal));
    terminal.keys({"M-9"});
    ASSERT_TRUE(waitformenu(terminal));
}

}  // namespace
}  // namespace ttafel::e2e
