#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::tinytafel {

// F5: asks for the report's sequence, limits and destination, then writes the Tiny Tafel report.
void createreport(Program& prog);

// Asks where the report goes (unless the printer destination is the screen)
// and opens it; openok tells whether it is open. Sets rptdest, rptname,
// eolextra and rptmargin.
void openoutput(Program& prog);

}  // namespace ttafel::tinytafel
