#pragma once
#include <string>
#include <string_view>

#include "forms/screen.h"
#include "platform/keyboard.h"
#include "platform/messages.h"

namespace ttafel::forms {

using platform::kEllipsis;
using platform::Message;
using platform::naming;

// Replaces the status line (row 25, columns 1-78) with `text` from `column` on,
// in the colours selected. Text that would pass column 78 is cut there.
void statusmessage(const Screen& screen, int column, std::string_view text);
inline void statusmessage(const Screen& screen, const Message& m) {
    statusmessage(screen, m.column, m.text);
}

// Like statusmessage, but the line is blanked only up to `lastcol`.
void statusmessageto(const Screen& screen, int column, std::string_view text, int lastcol);

// Blanks the status line in the colours selected.
void clearstatus(const Screen& screen);

// Tells `m` on the status line in colour pair 1, then waits for a key;
// returns the key's first code. The one way a message waits to be read.
int tell(const Screen& screen, const Message& m);

// Waits for one key press; returns its first code (27 Esc, 0 an extended key).
int waitkey(const Screen& screen);
// The same, giving the whole key.
platform::Key waitforkey(const Screen& screen);

// The error tone of the hand-over block.
void errortone(const Screen& screen);

}  // namespace ttafel::forms
