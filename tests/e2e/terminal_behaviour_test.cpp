// What the program does to the terminal itself: the bell, too small a window,
// raw mode, redrawing and stopping, being killed, terminals of eight colours or
// none, and locales that are not UTF-8.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "sessions.h"

namespace ttafel::e2e {
namespace {

constexpr std::string_view kTooSmall = "ttafel needs a terminal of at least 80x25";

using EndToEndTerminalTest = SessionTest;

// The terminal's line modes as the program in the pane sees them.
termios panemodes(const TmuxTerminal& terminal) {
    termios modes{};
    int fd = open(terminal.panetty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << "cannot open the pane's terminal";
    if (fd >= 0) {
        EXPECT_EQ(tcgetattr(fd, &modes), 0);
        close(fd);
    }
    return modes;
}

// The words of stty -a as the pane shows them after the program has ended.
std::set<std::string> sttywords(const PaneCapture& pane) {
    std::set<std::string> words;
    std::istringstream text(pane.text());
    for (std::string word; text >> word;) words.insert(word);
    return words;
}

TEST_F(EndToEndTerminalTest, TooSmallAWindowShowsTheNoticeAndTheScreenComesBackWhole) {
    startprogram();
    const PaneCapture before = terminal.capture();

    terminal.resize(79, 25);
    ASSERT_TRUE(terminal.waitfor(kTooSmall));
    terminal.resize(80, 25);
    ASSERT_TRUE(terminal.waituntil([&](const PaneCapture& pane) { return pane.looksalike(before); },
                                   "the main screen as before"));

    terminal.resize(60, 20);
    ASSERT_TRUE(terminal.waitfor(kTooSmall));
    // Larger than needed: the screen sits at the top left.
    terminal.resize(100, 30);
    ASSERT_TRUE(terminal.waituntil(
        [&](const PaneCapture& pane) {
            for (int row = 1; row <= 25; ++row) {
                for (int col = 1; col <= 80; ++col) {
                    if (!looksalike(pane.cell(row, col), before.cell(row, col))) return false;
                }
            }
            return true;
        },
        "the main screen at the top left"));
}

// 80x24, the default window of most terminals: the notice says what to do, and
// Esc leaves with the block as it was and the terminal given back.
TEST_F(EndToEndTerminalTest, EscLeavesAtTheSizeNoticeWithTheBlockUntouched) {
    startprogram();
    const std::string blockbefore = readfile(terminal.dir() / "velmora.blk");
    ASSERT_TRUE(terminal.keypadtransmit());
    terminal.resize(80, 24);
    ASSERT_TRUE(terminal.waitfor(std::string(kTooSmall) + "; this one is 80x24."));
    PaneCapture notice = terminal.capture();
    EXPECT_TRUE(notice.contains("or press Esc")) << notice.text();
    EXPECT_TRUE(notice.contains("to leave without changing anything.")) << notice.text();
    EXPECT_TRUE(notice.contains("press Ctrl+F, then the digit")) << notice.text();
    terminal.keys({"F9"});  // no key but Esc means anything here
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitforexit(terminal, 1));
    ASSERT_TRUE(terminal.waitfor("icanon"));
    PaneCapture after = terminal.capture();
    EXPECT_TRUE(after.contains("ttafel: left at the notice that the window (80x24) is smaller than 80x25"))
        << after.text();
    std::set<std::string> words = sttywords(after);
    EXPECT_TRUE(words.contains("icanon") && words.contains("echo") && words.contains("isig"));
    EXPECT_FALSE(terminal.keypadtransmit());
    EXPECT_EQ(readfile(terminal.dir() / "velmora.blk"), blockbefore);
}

// Raw mode: the signal and flow-control keys are keys the program refuses with
// the tone, and the screen goes on answering.
TEST_F(EndToEndTerminalTest, SignalAndFlowControlKeysSoundTheToneAndChangeNothing) {
    startprogram();
    termios running = panemodes(terminal);
    EXPECT_FALSE(running.c_lflag & ISIG);
    EXPECT_FALSE(running.c_iflag & IXON);
    const PaneCapture before = terminal.capture();
    terminal.keys({"C-c", "C-\\", "C-s", "C-q"});
    ASSERT_TRUE(terminal.waituntil([&](const PaneCapture&) { return terminal.bellrang(); }, "the bell"));
    EXPECT_TRUE(terminal.capture().looksalike(before));
    EXPECT_GT(terminal.programpid(), 0);
    terminal.keys({"C-s", "F1"});  // output is not held back
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change FILE Names, then Press F1"));
    terminal.keys({"C-c", "C-\\", "Escape"});  // in a field as well
    ASSERT_TRUE(waitformainloop(terminal));
    EXPECT_GT(terminal.programpid(), 0);
}

// Ctrl+F, then the digit, at the speed a person types: the function key.
TEST_F(EndToEndTerminalTest, CtrlFThenADigitIsTheFunctionKey) {
    startprogram();
    terminal.keys({"C-f"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    terminal.type("1");
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change FILE Names, then Press F1"));
}

// Text written onto the terminal from outside goes at Ctrl+L.
TEST_F(EndToEndTerminalTest, CtrlLPaintsTheWholeScreenAgain) {
    startprogram();
    const PaneCapture before = terminal.capture();
    {
        int fd = open(terminal.panetty().c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        constexpr std::string_view kNoise = "\033[12;30HWRITTEN FROM OUTSIDE";
        ASSERT_EQ(write(fd, kNoise.data(), kNoise.size()), static_cast<ssize_t>(kNoise.size()));
        close(fd);
    }
    ASSERT_TRUE(terminal.waitfor("WRITTEN FROM OUTSIDE"));
    terminal.keys({"C-l"});
    ASSERT_TRUE(terminal.waituntil([&](const PaneCapture& pane) { return pane.looksalike(before); },
                                   "the main screen as before"));
    EXPECT_FALSE(terminal.bellrang());
}

// Ctrl+Z in a shell with job control: the shell's screen while stopped, the
// whole screen back on `fg`.
TEST_F(EndToEndTerminalTest, CtrlZStopsTheJobAndFgBringsTheScreenBack) {
    writeblock(terminal, block);
    terminal.start({{"bash", "--norc", "--noprofile", "-i"}, "xterm-256color", {{"PS1", "shell> "}}});
    ASSERT_TRUE(terminal.waitfor("shell> "));
    terminal.type(TmuxTerminal::built("ttafel"));
    terminal.keys({"Enter"});
    ASSERT_TRUE(waitformainscreen(terminal));
    const PaneCapture before = terminal.capture();
    terminal.keys({"C-z"});
    ASSERT_TRUE(terminal.waitfor("Stopped"));
    EXPECT_FALSE(terminal.capture().contains("TINY TAFEL"));
    EXPECT_FALSE(terminal.keypadtransmit());
    terminal.type("fg");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waituntil([&](const PaneCapture& pane) { return pane.looksalike(before); },
                                   "the main screen as before"));
    terminal.keys({"F1"});
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change FILE Names, then Press F1"));
}

TEST_F(EndToEndTerminalTest, TheErrorToneRingsTheBellAndChangesNothing) {
    startprogram();
    const PaneCapture before = terminal.capture();
    ASSERT_FALSE(terminal.bellrang());
    terminal.type("x");  // no choice of the main menu
    ASSERT_TRUE(terminal.waituntil([&](const PaneCapture&) { return terminal.bellrang(); }, "the bell"));
    EXPECT_TRUE(terminal.capture().looksalike(before));
}

class EndToEndSignalTest : public EndToEndTerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndToEndSignalTest, KilledTheProgramLeavesEchoAndLineEditingOn) {
    const int sig = GetParam();
    startprogram();
    termios running = panemodes(terminal);
    ASSERT_FALSE(running.c_lflag & ICANON) << "the program reads keys one by one";
    ASSERT_FALSE(running.c_lflag & ECHO);

    pid_t pid = terminal.programpid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, sig), 0);
    ASSERT_TRUE(waitforexit(terminal, 128 + sig));
    ASSERT_TRUE(terminal.waitfor("icanon"));

    std::set<std::string> words = sttywords(terminal.capture());
    EXPECT_TRUE(words.contains("icanon") && words.contains("echo")) << terminal.capture().text();
    EXPECT_FALSE(words.contains("-icanon") || words.contains("-echo"));
    EXPECT_TRUE(words.contains("isig") && words.contains("ixon")) << "signal and flow-control keys back";
    EXPECT_FALSE(terminal.keypadtransmit());
    // Away from the program's screen: the shell's output is on the normal screen.
    EXPECT_FALSE(terminal.capture().contains("╔"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string("SIG") + sigabbrev_np(info.param); });

class EndToEndEightColourTest : public EndToEndTerminalTest,
                                public ::testing::WithParamInterface<const char*> {};

// With eight colours the bright foregrounds become bold and no text is lost in
// its background.
TEST_P(EndToEndEightColourTest, EveryTextStaysReadable) {
    startprogram(ttafel(GetParam()));
    PaneCapture pane = terminal.capture();
    int shown = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const ShownCell& cell = pane.cell(row, col);
            EXPECT_LE(cell.fg, 7) << "row " << row << " column " << col;
            EXPECT_LE(cell.bg, 7) << "row " << row << " column " << col;
            if (cell.ch == " ") continue;
            ++shown;
            EXPECT_TRUE(cell.fg != cell.bg || cell.bold) << "row " << row << " column " << col << " \""
                                                          << cell.ch << "\" is " << cell.fg << " on " << cell.bg;
        }
    }
    EXPECT_GT(shown, 0);
    // The frame's bright white on blue.
    PairColours frame = shownpair(block, 11);
    EXPECT_EQ(pane.cell(1, 1).fg, frame.fg & 7);
    EXPECT_TRUE(pane.cell(1, 1).bold);
    EXPECT_EQ(pane.cell(1, 1).bg, frame.bg);
}

// Without colours the fields stand out in reverse video, the texts around them do not.
TEST_F(EndToEndTerminalTest, WithoutColoursTheFieldsShowInReverse) {
    startprogram(ttafel("vt100"));
    PaneCapture pane = terminal.capture();
    EXPECT_TRUE(pane.cell(6, 19).reverse) << "the NAME file name";
    EXPECT_TRUE(pane.cell(7, 53).reverse) << "the forms width";
    EXPECT_TRUE(pane.cell(15, 50).reverse) << "the researcher's name";
    EXPECT_FALSE(pane.cell(6, 8).reverse) << "the label NAME File:";
    EXPECT_FALSE(pane.cell(3, 23).reverse) << "the title";
}

// NO_COLOR: the terminal's own colours everywhere, the fields in reverse.
TEST_F(EndToEndTerminalTest, NoColorShowsNoColoursAndTheFieldsInReverse) {
    startprogram({{TmuxTerminal::built("ttafel")}, "xterm-256color", {{"NO_COLOR", "1"}}});
    PaneCapture pane = terminal.capture();
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const ShownCell& cell = pane.cell(row, col);
            ASSERT_EQ(cell.fg, kDefaultColour) << "row " << row << " column " << col;
            ASSERT_EQ(cell.bg, kDefaultColour) << "row " << row << " column " << col;
        }
    }
    EXPECT_TRUE(pane.cell(6, 19).reverse) << "the NAME file name";
    EXPECT_TRUE(pane.cell(15, 50).reverse) << "the researcher's name";
    EXPECT_FALSE(pane.cell(6, 8).reverse) << "the label NAME File:";
}

// A locale that is not UTF-8: the frame in the terminal's line-drawing
// characters, letters the locale lacks as their ASCII base letter, and nothing
// else outside ASCII.
TEST_F(EndToEndTerminalTest, AnAsciiLocaleGetsLineDrawingAndPlainLetters) {
    block.fname[fnames::kNameFile] = "T\x82ST.NAM";  // é in the code page
    writeblock(terminal, block);
    terminal.start({{TmuxTerminal::built("ttafel")}, "xterm-256color", {{"LC_ALL", "C"}}});
    ASSERT_TRUE(terminal.waituntil([](const PaneCapture& pane) { return pane.textat(24, 79, 1) == "┘"; },
                                   "the frame in line drawing"));
    PaneCapture pane = terminal.capture();
    EXPECT_EQ(pane.textat(1, 1, 1), "┌");
    EXPECT_EQ(pane.textat(1, 2, 1), "─");
    EXPECT_EQ(pane.textat(2, 1, 1), "│");
    EXPECT_EQ(pane.textat(6, 19, 8), "TeST.NAM");
    const std::set<std::string> linedrawing = {"┌", "┐", "└", "┘", "─", "│", "├", "┤", "┬", "┴", "┼"};
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const std::string& ch = pane.cell(row, col).ch;
            EXPECT_TRUE(ch.size() == 1 || linedrawing.contains(ch))
                << "row " << row << " column " << col << " \"" << ch << "\"";
        }
    }
}

class EndToEndUnusableTerminalTest : public EndToEndTerminalTest,
                                     public ::testing::WithParamInterface<const char*> {};

// A terminal unknown to terminfo, or one that cannot place the cursor, is named
// and left as it was.
TEST_P(EndToEndUnusableTerminalTest, IsNamedAndLeftAlone) {
    writeblock(terminal, block);
    terminal.start(ttafel(GetParam()));
    ASSERT_TRUE(waitforexit(terminal, 1));
    ASSERT_TRUE(terminal.waitfor("icanon"));
    PaneCapture pane = terminal.capture();
    EXPECT_TRUE(pane.contains("ttafel: this terminal (TERM=" + std::string(GetParam()) + ") cannot show the screen"));
    std::set<std::string> words = sttywords(pane);
    EXPECT_TRUE(words.contains("icanon") && words.contains("echo"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, EndToEndUnusableTerminalTest, ::testing::Values("dumb", "no-such-terminal"),
                         [](const auto& info) { return std::string(info.param[0] == 'd' ? "dumb" : "unknown"); });

INSTANTIATE_TEST_SUITE_P(Terminals, EndToEndEightColourTest, ::testing::Values("xterm", "linux"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace ttafel::e2e
