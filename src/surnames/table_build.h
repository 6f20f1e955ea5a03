#pragma once
#include "surnames/names.h"

namespace ttafel::surnames {

// Builds the surname table from the selection table: opens the NAME, MISC and
// INDEX files, asks for the limits and walks the INDEX.
void buildtable(const Names& names);

}  // namespace ttafel::surnames
