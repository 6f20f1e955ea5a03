#pragma once
#include <string>

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

// `value` right-aligned in `width` columns, its minus sign taking one of them;
// a value that needs more columns is shown whole after a "%" (picture "###").
std::string picture(int value, int width);

// Draws the whole main screen: both boxes, the form texts and every value.
void drawmain(Program& prog);

// Shows the six file names, then continues into showprinter.
void showfiles(Program& prog);
// Shows the six printer parameters, then continues into showbase.
void showprinter(Program& prog);
// Shows slctcnt and filecnt and marks the chosen export base in colour pair 5.
void showbase(Program& prog);
// Prints the letter of the chosen export base in the colours selected.
void markbase(Program& prog);
// Prints the ten header information values into their fields.
void showheader(Program& prog);

}  // namespace ttafel::shell
