#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

// The flows of the keys that cross owners, as the menu runs them.
// F1: the file names; what was built from a file whose name changed is dropped.
void changefiles(Program& prog);
// F3: the export base, then the surname table built from it.
void buildfrombase(Program& prog);
// F5: the report; the main screen is drawn again after a report on the screen.
void report(Program& prog);

// The function-key menu. Returns after F9 has handed over to VELMENU (the real
// hand-off does not return at all) with 0, or with 1 when no key can arrive any more.
int mainloop(Program& prog);

}  // namespace ttafel::shell
