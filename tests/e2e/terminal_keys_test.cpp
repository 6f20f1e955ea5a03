// Keys as real terminals send them reach the program as the old keyboard's
// codes, whatever TERM says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "tmux_terminal.h"

namespace ttafel::e2e {
namespace {

using platform::charkey;
using platform::extkey;
using platform::Key;

struct KeyCase {
    std::string_view sent;  // a tmux key name, or raw bytes
    Key arrives;
};

// The keys of every screen, sent by tmux as its terminal sends them.
const std::vector<KeyCase> kTerminalKeys = {
    {"F1", extkey(keys::kF1)},          {"F2", extkey(keys::kF2)},
    {"F3", extkey(keys::kF3)},          {"F4", extkey(keys::kF4)},
    {"F5", extkey(keys::kF5)},          {"F6", extkey(keys::kF6)},
    {"F7", extkey(keys::kF7)},          {"F8", extkey(keys::kF8)},
    {"F9", extkey(keys::kF9)},          {"F10", extkey(keys::kF10)},
    {"BTab", extkey(keys::kShiftTab)},  {"C-PPage", extkey(keys::kCtrlPgUp)},
    {"C-NPage", extkey(keys::kCtrlPgDn)}, {"C-Home", extkey(keys::kCtrlHome)},
    {"C-End", extkey(keys::kCtrlEnd)},  {"Home", extkey(keys::kHome)},
    {"End", extkey(keys::kEnd)},        {"PPage", extkey(keys::kPgUp)},
    {"NPage", extkey(keys::kPgDn)},     {"Up", extkey(keys::kUp)},
    {"Down", extkey(keys::kDown)},      {"Left", extkey(keys::kLeft)},
    {"Right", extkey(keys::kRight)},    {"IC", extkey(keys::kIns)},
    {"DC", extkey(keys::kDel)},         {"Enter", charkey(keys::kEnter)},
    {"BSpace", charkey(keys::kBackspace)}, {"Tab", charkey(keys::kTab)},
    {"Escape", charkey(keys::kEsc)},    {"x", charkey('x')},
    {"M-a", extkey(keys::altletter('A'))}, {"M-q", extkey(keys::altletter('Q'))},
    {"M-m", extkey(keys::altletter('M'))}, {"Escape", charkey(keys::kEsc)},
    // Alt+digit stands for the function key a terminal may keep for itself.
    {"M-1", extkey(keys::kF1)},         {"M-6", extkey(keys::kF6)},
    {"M-9", extkey(keys::kF9)},         {"M-0", extkey(keys::kAlt0)},
    {"é", charkey(0x82)},
};

// What the Linux console itself sends where it differs from tmux.
const std::vector<KeyCase> kLinuxConsoleKeys = {
    {"\x1b[[A", extkey(keys::kF1)}, {"\x1b[[B", extkey(keys::kF2)}, {"\x1b[[C", extkey(keys::kF3)},
    {"\x1b[[D", extkey(keys::kF4)}, {"\x1b[[E", extkey(keys::kF5)}, {"\x1b[17~", extkey(keys::kF6)},
    {"\x1b[20~", extkey(keys::kF9)}, {"\x1b\t", extkey(keys::kShiftTab)},
    {"\x1b[1~", extkey(keys::kHome)}, {"\x1b[4~", extkey(keys::kEnd)},
};

// Sequences other emulators send, by the TERM that describes them. A VT100's
// F5-F10 are keys of its keypad; elsewhere those are the keypad's digits.
struct DescribedKeys {
    const char* term;
    std::vector<KeyCase> keys;
};
const DescribedKeys kOtherEmulatorKeys[] = {
    {"vt100",
     {{"\x1bOt", extkey(keys::kF5)}, {"\x1bOu", extkey(keys::kF6)}, {"\x1bOv", extkey(keys::kF7)},
      {"\x1bOl", extkey(keys::kF8)}, {"\x1bOw", extkey(keys::kF9)}, {"\x1bOx", extkey(keys::kF10)},
      {"\x1bOP", extkey(keys::kF1)}}},
    {"xterm-256color",
     {{"\x1bOt", charkey('4')},                // the keypad in application mode
      {"\x1b[224z", extkey(keys::kF1)},        // xterm's Sun function keys
      {"\x1b[228z", extkey(keys::kF5)},
      {"\x1b[232z", extkey(keys::kF9)},
      {"\x1b[P", extkey(keys::kDel)},          // st without keypad transmit
      {"\x1b[4h", extkey(keys::kIns)},
      {"\x1b[J", extkey(keys::kCtrlEnd)},
      {"\x1b[7^", extkey(keys::kCtrlHome)},    // urxvt
      {"\x1b[11~", extkey(keys::kF1)}}},
};

std::string echoed(int n, Key key) {
    return "[" + std::to_string(n) + "] " + std::to_string(key.code) + "/" + std::to_string(key.ext);
}

// Waits for the n-th key and checks it. A sequence taken as two keys shows up
// as a wrong first key at once, so the wait stops at any n-th key or later.
::testing::AssertionResult arrives(TmuxTerminal& terminal, int n, Key key) {
    auto keynumber = [](const PaneCapture& pane) { return std::atoi(pane.textat(2, 2, 5).c_str()); };
    auto shown = terminal.waituntil([&](const PaneCapture& pane) { return keynumber(pane) >= n; },
                                    "key " + std::to_string(n));
    if (!shown) return shown;
    std::string row = terminal.capture().rowtext(2);
    std::string want = echoed(n, key);
    if (row.substr(0, row.find_last_not_of(' ') + 1) == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected \"" << want << "\", the terminal shows \"" << row << "\"";
}

class EndToEndKeysTest : public ::testing::TestWithParam<const char*> {};

// Each key is sent only once the one before it has arrived: a key sent at once
// after Esc would rightly be taken as Alt+key.
TEST_P(EndToEndKeysTest, EveryKeyArrivesAsItsCode) {
    TTAFEL_REQUIRE_TMUX();
    TmuxTerminal terminal;
    terminal.start({{TmuxTerminal::built("ttafel_key_echo")}, GetParam(), {}});
    ASSERT_TRUE(terminal.waitfor("key echo"));
    int n = 0;
    for (const KeyCase& k : kTerminalKeys) {
        terminal.keys({k.sent});
        ASSERT_TRUE(arrives(terminal, ++n, k.arrives)) << "sent " << k.sent;
    }
    if (std::string_view(GetParam()) != "linux") return;
    for (const KeyCase& k : kLinuxConsoleKeys) {
        terminal.sendbytes(k.sent);
        ASSERT_TRUE(arrives(terminal, ++n, k.arrives)) << "sent the Linux console's sequence " << n;
    }
}

TEST(EndToEndOtherEmulatorsTest, TheirSequencesArriveAsTheKeysTheirTermNames) {
    TTAFEL_REQUIRE_TMUX();
    for (const DescribedKeys& described : kOtherEmulatorKeys) {
        TmuxTerminal terminal;
        terminal.start({{TmuxTerminal::built("ttafel_key_echo")}, described.term, {}});
        ASSERT_TRUE(terminal.waitfor("key echo"));
        EXPECT_TRUE(terminal.keypadtransmit()) << described.term;
        int n = 0;
        for (const KeyCase& k : described.keys) {
            terminal.sendbytes(k.sent);
            ASSERT_TRUE(arrives(terminal, ++n, k.arrives)) << described.term << ", sequence " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, EndToEndKeysTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "linux"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace ttafel::e2e
