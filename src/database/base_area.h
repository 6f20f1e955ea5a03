#pragma once
#include "database/work.h"
// The export base area of the main screen: the selection counts and the base chosen.

namespace ttafel::database {

// Shows slctcnt and filecnt and marks the chosen export base in colour pair 5.
void showbase(const Work& work);

// Prints the letter of the chosen export base in the colours selected.
void markbase(const Work& work);

}  // namespace ttafel::database
