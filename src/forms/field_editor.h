#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::forms {

// Edits the fields inside the window wintop..winbottom, winleft..winright,
// starting at the first field; ends with exitkey set.
void editwindow(Program& prog);

// Edits the one-row window currow, winleft..winright from the cursor; ends with exitkey set.
void editline(Program& prog);

}  // namespace ttafel::forms
