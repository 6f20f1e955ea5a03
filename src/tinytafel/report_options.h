#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::tinytafel {

// F5: asks for the report's sequence, limits and destination, then writes the Tiny Tafel report.
void createreport(Program& prog);

}  // namespace ttafel::tinytafel
