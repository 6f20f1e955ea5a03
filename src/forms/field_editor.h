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

// The field whose first cell is (currow, fldstart): sets fldattr, fldlen, fldend,
// the field colours (selected) and numericfld, upperfld.
void findfield(Program& prog);

// Moves to the next field of the window (Tab), wrapping round to the first.
void fieldforward(Program& prog);

// Moves to the first cell of the previous field (Shift+Tab), wrapping round to the last.
void fieldback(Program& prog);

}  // namespace ttafel::forms
