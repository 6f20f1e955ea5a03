#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

// Row of the label of function key F1..F6 (`code` 59-64) on the main menu.
int menukeyrow(int code);

// The function-key menu. Returns after F9 has handed over to VELMENU (the real
// hand-off does not return at all) with 0, or with 1 when no key can arrive any more.
int mainloop(Program& prog);

}  // namespace ttafel::shell
