#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

// Draws the whole main screen: both boxes, the form texts and every value.
void drawmain(Program& prog);

}  // namespace ttafel::shell
