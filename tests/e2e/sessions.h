#pragma once
// Starting the real program as a user does, and what its screens look like
// in the terminal.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/handover_block.h"
#include "tmux_terminal.h"

namespace ttafel::e2e {

// The colours a colour pair of the block shows in on a terminal of 16 or more
// colours (the terminal's colour numbers, not the block's).
struct PairColours {
    int fg;
    int bg;
};
PairColours shownpair(const HandoverBlock& block, int pair);
// The terminal's number of one of the block's colours 0-15.
int terminalcolour(int blockcolour);

// Whether the cell shows in the colours of the pair (a blank: in its background).
::testing::AssertionResult inpair(const PaneCapture& pane, int row, int col, const HandoverBlock& block,
                                  int pair);

// The program as the user starts it, in the pane's directory, with TERM `term`.
Launch ttafel(std::string term = "xterm-256color");

// Writes the block as VELMENU hands it over into the pane's directory.
void writeblock(const TmuxTerminal& terminal, const HandoverBlock& block);
HandoverBlock readblock(const TmuxTerminal& terminal);

// Writes the database (and printer setup table) that a description for the
// database tool gives into the pane's directory.
void createdatabase(const TmuxTerminal& terminal, std::string_view description);

// The NAME file DEMO.NAM of the pane's directory as the database tool dumps it.
std::string namefiledump(const TmuxTerminal& terminal);

// Waits until the status line shows `text` at column `col`.
::testing::AssertionResult waitforstatus(TmuxTerminal& terminal, int col, std::string_view text);
// Waits until the main loop waits for a function key again: the status line is blank.
::testing::AssertionResult waitformainloop(TmuxTerminal& terminal);

// Waits until the main screen is drawn.
::testing::AssertionResult waitformainscreen(TmuxTerminal& terminal);
// Waits until the menu stand-in asks for a choice.
::testing::AssertionResult waitformenu(TmuxTerminal& terminal);
// Waits until the program in the pane has ended with `status`.
::testing::AssertionResult waitforexit(TmuxTerminal& terminal, int status);

// A whole session with the program: a block, a database, keys and answers.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Writes the block and starts the program on it, waiting for the main screen.
    void startprogram(Launch launch = ttafel());
    // Waits for a question on the status line, then answers it with keys (tmux
    // key names; a character stands for itself).
    void reply(int col, std::string_view question, std::initializer_list<std::string_view> keys);
    // F9, and the block as the menu received it.
    HandoverBlock returntomenu();

    HandoverBlock block;
    TmuxTerminal terminal;
};

std::string repeated(std::string_view text, int times);
std::string readfile(const std::filesystem::path& path);

}  // namespace ttafel::e2e
