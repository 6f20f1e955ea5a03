#pragma once
#include <string_view>

#include "platform/keyboard.h"

namespace ttafel {
struct Program;
}

namespace ttafel::forms {

// A status-line message and the column where it starts; they travel together.
struct Message {
    int column;
    std::string_view text;
};

// Replaces the status line (row 25, columns 1-78) with `text` from `column` on,
// in the colours selected. Text that would pass column 78 is cut there.
void statusmessage(Program& prog, int column, std::string_view text);
inline void statusmessage(Program& prog, const Message& m) { statusmessage(prog, m.column, m.text); }

// Like statusmessage, but the line is blanked only up to `lastcol`.
void statusmessageto(Program& prog, int column, std::string_view text, int lastcol);

// Blanks the status line in the colours selected.
void clearstatus(Program& prog);

// Waits for one key press; returns its first code (27 Esc, 0 an extended key).
int waitkey(Program& prog);
// The same, giving the whole key.
platform::Key waitforkey(Program& prog);

// The error tone of the hand-over block.
void errortone(Program& prog);

}  // namespace ttafel::forms
