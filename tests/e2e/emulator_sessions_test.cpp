// One session typed as four emulators send its keys (keypad transmit on, and
// st without it): the NAME file and the report come out the same from each.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sessions.h"
#include "platform/default_block.h"

namespace ttafel::e2e {
namespace {

constexpr std::string_view kDatabase =
    "stamp VELDB1\n"
    "files name=DEMO.NAM misc=DEMO.MSC index=DEMO.IDX select=DEMO.SEL rel=DEMO.REL\n"
    "sortkeys 1 2\n"
    "indiv ADAMS | Ann | F | 1801\n"
    "indiv BAKER | Bob | M | 1802\n"
    "indiv CLARK | Cy | M | 1850\n"
    "indiv DAVIS | Di | F | 0\n"
    "indiv EVANS | Ed | M | 1870\n"
    "select 1\n"
    "list 2\n";

struct Emulator {
    const char* name;
    const char* term;  // the TERM it runs under here (st and alacritty: xterm's description)
    std::map<std::string, std::string> sends;
};

// What each emulator sends for the keys of the session.
const Emulator kEmulators[] = {
    {"xterm", "xterm-256color",
     {{"F1", "\x1bOP"}, {"F3", "\x1bOR"}, {"F5", "\x1b[15~"}, {"F6", "\x1b[17~"}, {"Down", "\x1bOB"},
      {"Left", "\x1bOD"}, {"Home", "\x1bOH"}, {"End", "\x1bOF"}, {"IC", "\x1b[2~"}, {"DC", "\x1b[3~"},
      {"C-End", "\x1b[1;5F"}, {"C-PPage", "\x1b[5;5~"}}},
    {"urxvt", "rxvt-unicode-256color",
     {{"F1", "\x1b[11~"}, {"F3", "\x1b[13~"}, {"F5", "\x1b[15~"}, {"F6", "\x1b[17~"}, {"Down", "\x1b[B"},
      {"Left", "\x1b[D"}, {"Home", "\x1b[7~"}, {"End", "\x1b[8~"}, {"IC", "\x1b[2~"}, {"DC", "\x1b[3~"},
      {"C-End", "\x1b[8^"}, {"C-PPage", "\x1b[5^"}}},
    {"st", "xterm-256color",
     {{"F1", "\x1bOP"}, {"F3", "\x1bOR"}, {"F5", "\x1b[15~"}, {"F6", "\x1b[17~"}, {"Down", "\x1bOB"},
      {"Left", "\x1bOD"}, {"Home", "\x1b[1~"}, {"End", "\x1b[4~"}, {"IC", "\x1b[2~"}, {"DC", "\x1b[3~"},
      {"C-End", "\x1b[1;5F"}, {"C-PPage", "\x1b[5;5~"}}},
    {"st, keypad transmit off", "xterm-256color",
     {{"F1", "\x1bOP"}, {"F3", "\x1bOR"}, {"F5", "\x1b[15~"}, {"F6", "\x1b[17~"}, {"Down", "\x1b[B"},
      {"Left", "\x1b[D"}, {"Home", "\x1b[H"}, {"End", "\x1b[4~"}, {"IC", "\x1b[4h"}, {"DC", "\x1b[P"},
      {"C-End", "\x1b[J"}, {"C-PPage", "\x1b[5;5~"}}},
    {"alacritty", "xterm-256color",
     {{"F1", "\x1bOP"}, {"F3", "\x1bOR"}, {"F5", "\x1b[15~"}, {"F6", "\x1b[17~"}, {"Down", "\x1bOB"},
      {"Left", "\x1bOD"}, {"Home", "\x1bOH"}, {"End", "\x1bOF"}, {"IC", "\x1b[2~"}, {"DC", "\x1b[3~"},
      {"C-End", "\x1b[1;5F"}, {"C-PPage", "\x1b[5;5~"}}},
};

// Keys all four send alike.
const std::map<std::string, std::string> kCommonKeys = {
    {"Tab", "\t"}, {"BTab", "\x1b[Z"}, {"Enter", "\r"}, {"M-c", "\x1b" "c"}, {"M-0", "\x1b" "0"},
};

// Sends keys by name as the emulator does; a single character is typed as itself.
void press(TmuxTerminal& terminal, const Emulator& emulator, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        std::string key(name);
        if (auto own = emulator.sends.find(key); own != emulator.sends.end()) {
            terminal.sendbytes(own->second);
        } else if (auto common = kCommonKeys.find(key); common != kCommonKeys.end()) {
            terminal.sendbytes(common->second);
        } else {
            ASSERT_EQ(key.size(), 1u) << "no sequence for " << key;
            terminal.sendbytes(key);
        }
    }
}

struct Results {
    std::string namefile;
    std::string report;
};

// The session: F3 over the whole file, levels and marks changed on F6 with
// every editing key, written back, and the report to its file.
void runsession(const Emulator& emulator, Results& results) {
    TmuxTerminal terminal;
    createdatabase(terminal, kDatabase);
    writeblock(terminal, defaultblock());
    terminal.start({{TmuxTerminal::built("ttafel")}, emulator.term, {}});
    ASSERT_TRUE(waitformainscreen(terminal));
    auto answer = [&](int col, std::string_view question, std::initializer_list<std::string_view> names) {
        ASSERT_TRUE(waitforstatus(terminal, col, question));
        press(terminal, emulator, names);
    };

    press(terminal, emulator, {"F3"});
    answer(10, "Select BASE:  A) Full File  B) Select File  C) Relative File", {"a"});
    answer(17, "Enter Maximum Number of Surnames to Record:", {"Enter"});
    answer(21, "Minimum Interest Level to Record (0-3)", {"0"});
    answer(17, "Enter Minimum Size Surname Group to Record:", {"Enter"});
    answer(22, "Surname Table contains 5 entries...", {"x"});
    ASSERT_TRUE(waitformainloop(terminal));

    press(terminal, emulator, {"F6"});
    ASSERT_TRUE(waitforstatus(terminal, 18, "Press PGUP, PGDN to Browse Table;  F1 to End"));
    // ADAMS: levels "*" and ":", then the first blanked again with Ctrl+End.
    press(terminal, emulator, {"Tab", "*", ":", "BTab", "BTab", "C-End", "Down"});
    // EVANS, the last field of the page: ".". Del and Ins on ADAMS's mark, then "x".
    press(terminal, emulator, {"Home", "End", ".", "DC", "IC", "x", "Left"});
    // To CLARK's page and back; Alt+0 marks DAVIS, the undated one.
    press(terminal, emulator, {"M-c", "C-PPage", "M-0", "F1"});
    answer(15, "Update NAME File with Interest Level Changes? (Y/N)", {"y"});
    ASSERT_TRUE(waitformainloop(terminal));

    press(terminal, emulator, {"F5"});
    answer(20, "Select Sequence:  1) Surname  2) Soundex", {"1"});
    answer(21, "Minimum Interest Level to Report (0-3)", {"0"});
    answer(17, "Enter Minimum Size Surname Group to Report:", {"Enter"});
    answer(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE", {"3"});
    answer(32, "END of REPORT...", {"x"});
    ASSERT_TRUE(waitformainloop(terminal));
    results = {namefiledump(terminal), readfile(terminal.dir() / "DEMO.TT")};
}

TEST(EndToEndEmulatorsTest, TheSameKeysGiveTheSameNameFileAndReport) {
    TTAFEL_REQUIRE_TMUX();
    Results first;
    for (const Emulator& emulator : kEmulators) {
        SCOPED_TRACE(emulator.name);
        Results results;
        runsession(emulator, results);
        if (HasFatalFailure()) return;
        if (first.namefile.empty()) {
            first = results;
            EXPECT_NE(first.namefile.find("\"ADAMS\" given \"Ann\" sex \"F\" year 1801 intflags 2 (ail 0 dil 2)"),
                      std::string::npos)
                << first.namefile;
            EXPECT_NE(first.namefile.find("\"EVANS\" given \"Ed\" sex \"M\" year 1870 intflags 1 (ail 0 dil 1)"),
                      std::string::npos)
                << first.namefile;
            EXPECT_EQ(first.report.find("ADAMS"), std::string::npos) << "marked with x";
            EXPECT_EQ(first.report.find("DAVIS"), std::string::npos) << "marked with Alt+0";
            EXPECT_NE(first.report.find("EVANS"), std::string::npos) << first.report;
        }
        EXPECT_EQ(results.namefile, first.namefile);
        EXPECT_EQ(results.report, first.report);
    }
}

}  // namespace
}  // namespace ttafel::e2e
