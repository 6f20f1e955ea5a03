#pragma once
// The export base area of the main screen: the selection counts and the base chosen.

namespace ttafel {
struct Program;
}

namespace ttafel::database {

// Shows slctcnt and filecnt and marks the chosen export base in colour pair 5.
void showbase(Program& prog);

// Prints the letter of the chosen export base in the colours selected.
void markbase(Program& prog);

}  // namespace ttafel::database
