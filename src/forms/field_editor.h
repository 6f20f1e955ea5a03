#pragma once
#include "forms/screen.h"

namespace ttafel::forms {

// Edits the fields inside the window wintop..winbottom, winleft..winright,
// starting at the field whose first cell is (currow, curcol); ends with exitkey
// set: 27 Esc, 13 Enter (one-row windows only), otherwise an extended code.
// A field is a run of cells on one row sharing an attribute other than
// normalattr; a window without any field cell ends at once with exitkey 27.
void editwindow(const Screen& screen);

// A screen area whose fields an owner edits, and the first cell of the field
// the cursor starts in.
struct EditArea {
    int top, bottom, left, right;
    int startrow, startcol;
};

// Makes `area` the editing window, puts the cursor on its start cell and edits it.
void editwindow(const Screen& screen, const EditArea& area);

// Edits the one-row window currow, winleft..winright; the field starts at winleft.
void editline(const Screen& screen);

}  // namespace ttafel::forms
