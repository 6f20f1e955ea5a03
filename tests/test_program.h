#pragma once
// A whole program on the test console: scripted keys in, cells, tones, files and
// hand-offs out. Each TestProgram has its own temporary directory for its files.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/doubles/scripted.h"
#include "platform/default_block.h"
#include "shell/program.h"

namespace ttafel::testing {

class TestProgram {
public:
    explicit TestProgram(HandoverBlock block = defaultblock());
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    // Queues keys by name: "F1".."F10", "Esc", "Enter", "Tab", "ShiftTab",
    // "Backspace", "Del", "Ins", "Home", "End", "PgUp", "PgDn", "Up", "Down",
    // "Left", "Right", "CtrlEnd", "CtrlHome", "CtrlPgUp", "CtrlPgDn", "Alt+0",
    // "Alt+A".."Alt+Z", "idle:N" (N polls that find no key); any other text is
    // typed character by character.
    void typekeys(std::initializer_list<std::string_view> keys);

    // Runs start-up and the main loop until the keys are used up.
    int run();

    // Screen inspection; rows and columns count from 1.
    std::string textat(int row, int col, int len) const;
    std::string rowtext(int row) const;
    std::string statusline() const;  // row 25, columns 1-78
    // The lowest colour pair (1-11) whose attribute the cell has; 0 if none.
    int pairat(int row, int col) const;

    // Path of a file in this program's directory.
    std::string path(std::string_view name) const;

    std::filesystem::path dir;
    platform::ScriptedKeyboard keyboard;
    platform::RecordingTone tone;
    platform::FixedClock clock;
    platform::RecordingHandoff handoff;
    platform::DirectoryFileSystem files;
    Program prog;
};

}  // namespace ttafel::testing
