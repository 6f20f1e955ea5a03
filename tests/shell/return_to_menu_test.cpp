/*
 * Checks that going back to the menu asks for the program disk once for each failed start and
 * tries again whether Esc or Enter is pressed. The start that succeeds must receive the block just
 * as start-up left it.
 */
#include "shell/return_to_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/handover_block.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

TEST(ReturnToMenu, ShowsTheProgramDiskPromptWhileVelmenuCannotStart) {
    TestProgram t;
    shell::startup(t.prog);
    t.prog.printer.psetup = 3;  // a value outside the block: dropped with the program
    const std::string handed = formatblock(t.prog.block);
    t.handoff.failures = 2;
    std::vector<std::string> prompts;
    t.keyboard.onwait = [&] { prompts.push_back(t.statusline()); };
    t.typekeys({"Esc", "Enter"});
    ASSERT_TRUE(shell::returntomenu(t.prog));
    // 21 + 36 + 21 = 78 characters, the whole status line, so the text begins in column 22, where
    // the pair is checked.
    const std::string prompt =
        std::string(21, ' ') + "Put PROGRAM disk in default drive..." + std::string(21, ' ');
    EXPECT_EQ(prompts, (std::vector<std::string>{prompt, prompt}));
    EXPECT_EQ(t.pairat(25, 22), 11);
    EXPECT_EQ(t.prog.console.charat(25, 79), ' ');
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    EXPECT_EQ(t.handoff.starts[0].block, handed);
}

}  // namespace
}  // namespace ttafel
