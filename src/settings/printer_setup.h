#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::settings {

// F2: the printer parameters, loading control strings from the printer setup table.
void changeprinter(Program& prog);

}  // namespace ttafel::settings
