#pragma once
#include "surnames/names.h"

namespace ttafel::surnames {

// On leaving the browse screen: offers to write the changed interest levels into
// the NAME file, writes them, and restores the main screen.
void writeback(const Names& names);

}  // namespace ttafel::surnames
