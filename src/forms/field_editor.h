#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::forms {

// Edits the fields inside the window wintop..winbottom, winleft..winright,
// starting at the field whose first cell is (currow, curcol); ends with exitkey
// set: 27 Esc, 13 Enter (one-row windows only), otherwise an extended code.
// A field is a run of cells on one row sharing an attribute other than
// normalattr; a window without any field cell ends at once with exitkey 27.
void editwindow(Program& prog);

// Edits the one-row window currow, winleft..winright; the field starts at winleft.
void editline(Program& prog);

}  // namespace ttafel::forms
