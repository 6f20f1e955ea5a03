#pragma once
// The main-screen areas of the settings: file names, printer parameters, header.

namespace ttafel {
struct Program;
}

namespace ttafel::settings {

// Shows the six file names, then continues into showprinter.
void showfiles(Program& prog);

// Shows the six printer parameters, then continues into the export base area.
void showprinter(Program& prog);

// Prints the ten header information values into their fields.
void showheader(Program& prog);

}  // namespace ttafel::settings
