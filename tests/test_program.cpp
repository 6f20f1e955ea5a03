/*
 * Sets a program on scripted devices in a temporary directory and drives it from outside. Key
 * names become key codes that are only queued; the program takes them once it runs. The screen
 * readers then look at the cells the console holds at that moment, so they show what the run left
 * behind.
 */
#include "test_program.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <map>
#include <unistd.h>

#include "platform/key_codes.h"
#include "shell/startup.h"

namespace ttafel::testing {

namespace {

std::filesystem::path maketempdir() {
    // mkdtemp writes the final name over the six X, so it needs a string it may change.
    std::string templ = (std::filesystem::temp_directory_path() / "ttafel-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    return made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

// Esc, Enter, Tab and Backspace are character keys, not extended ones, so typekeys handles them
// itself.
const std::map<std::string_view, int>& extendednames() {
    static const std::map<std::string_view, int> names = {
        {"F1", keys::kF1},        {"F2", keys::kF2},         {"F3", keys::kF3},
        {"F4", keys::kF4},        {"F5", keys::kF5},         {"F6", keys::kF6},
        {"F7", keys::kF7},        {"F8", keys::kF8},         {"F9", keys::kF9},
        {"F10", keys::kF10},      {"ShiftTab", keys::kShiftTab}, {"Del", keys::kDel},
        {"Ins", keys::kIns},      {"Home", keys::kHome},     {"End", keys::kEnd},
        {"PgUp", keys::kPgUp},    {"PgDn", keys::kPgDn},     {"Up", keys::kUp},
        {"Down", keys::kDown},    {"Left", keys::kLeft},     {"Right", keys::kRight},
        {"CtrlEnd", keys::kCtrlEnd}, {"CtrlHome", keys::kCtrlHome},
        {"CtrlPgUp", keys::kCtrlPgUp}, {"CtrlPgDn", keys::kCtrlPgDn}, {"Alt+0", keys::kAlt0}};
    return names;
}

}  // namespace

// Members are set up in the order the header declares them: files needs dir, and prog comes last
// because it is handed the devices.
TestProgram::TestProgram(HandoverBlock block)
    : dir(maketempdir()),
      files(dir.string()),
      prog(Services{keyboard, tone, clock, files, handoff}, std::move(block)) {}

// Runs before the members are destroyed, so prog still exists here. With the error code a failed
// removal does not throw out of the destructor.
TestProgram::~TestProgram() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void TestProgram::typekeys(std::initializer_list<std::string_view> names) {
    using platform::charkey;
    using platform::extkey;
    for (std::string_view name : names) {
        if (auto it = extendednames().find(name); it != extendednames().end()) {
            keyboard.type(extkey(it->second));
        } else if (name == "Esc") {
            keyboard.type(charkey(keys::kEsc));
        } else if (name == "Enter") {
            keyboard.type(charkey(keys::kEnter));
        } else if (name == "Tab") {
            keyboard.type(charkey(keys::kTab));
        } else if (name == "Backspace") {
            // "Alt+0" fits this test too, but the table is asked first, so it does not reach
            // altletter.
            keyboard.type(charkey(keys::kBackspace));
        } else if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
            keyboard.type(extkey(keys::altletter(name[4])));
        } else if (name.substr(0, 5) == "idle:") {
            // Stays 0 when no number follows the colon.
            int polls = 0;
            std::from_chars(name.data() + 5, name.data() + name.size(), polls);
            keyboard.idle(polls);
        } else {
            // A misspelled key name also ends up here and is typed as text.
            keyboard.typetext(name);
        }
    }
}

// Can be called again after more keys are queued; the write-back tests rely on the surname table
// outlasting a run.
int TestProgram::run() { return shell::runprogram(prog); }

std::string TestProgram::textat(int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= platform::kColumns; ++c) {
        out += static_cast<char>(prog.console.charat(row, c));
    }
    return out;
}

std::string TestProgram::rowtext(int row) const { return textat(row, 1, platform::kColumns); }

std::string TestProgram::statusline() const { return textat(platform::kStatusRow, 1, 78); }

int TestProgram::pairat(int row, int col) const {
    int attr = prog.console.attrat(row, col);
    for (int n = 1; n <= 11; ++n) {
        if (platform::attrof(prog.block.fgcolor[n], prog.block.bgcolor[n]) == attr) return n;
    }
    return 0;
}

std::string TestProgram::path(std::string_view name) const { return (dir / name).string(); }

}  // namespace ttafel::testing
