#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::settings {

// F1: the six file names edited on the main screen.
void changefilenames(Program& prog);

}  // namespace ttafel::settings
