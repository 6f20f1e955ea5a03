#pragma once
// The export base area of the main screen, the selection counts and the base
// chosen, and F3's question that chooses the base.
#include "database/work.h"
#include "forms/screen.h"

namespace ttafel::database {

// Shows slctcnt and filecnt and marks the chosen export base in colour pair 5.
void showbase(const forms::Screen& screen, const Selection& sel);

// Prints the letter of export base `base` in the colours selected.
void markbase(const forms::Screen& screen, int base);

// F3: asks for the export base and builds the selection table; true once it is
// built, which is when the surname table build follows. Esc at the prompt
// returns false with everything as it was.
bool chooseexportbase(const forms::Screen& screen, const Work& work);

}  // namespace ttafel::database
