#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::settings {

// F4: the researcher's header information, edited in its box.
void editheader(Program& prog);

}  // namespace ttafel::settings
