// Starting the program as the suite does, and F9 back to the menu.
#include <gtest/gtest.h>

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
    const std::filesystem::path programs = terminal.dir().parent_path() / "programs";
    std::filesystem::create_directory(programs);
    Launch launch = ttafel();
    launch.env = {{"VELMORA_BIN", programs.string()}};
    startprogram(launch);

    terminal.keys({"F9"});
    ASSERT_TRUE(waitforstatus(terminal, 22, "Put PROGRAM disk in default drive..."));
    terminal.keys({"Enter"});  // tries again, and fails again
    ASSERT_TRUE(waitforstatus(terminal, 22, "Put PROGRAM disk in default drive..."));

    std::filesystem::copy_file(TmuxTerminal::built("velmenu"), programs / "velmenu");
    terminal.keys({"Escape"});  // Esc too only tries again
    ASSERT_TRUE(waitformenu(terminal));
    EXPECT_EQ(readblock(terminal), block);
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
