#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

// F9: hands the block back to VELMENU, asking for the program disk for as long
// as VELMENU cannot be started. Returns true once VELMENU has been started (the
// real hand-off does not return), false when no key can arrive any more.
bool returntomenu(Program& prog);

}  // namespace ttafel::shell
