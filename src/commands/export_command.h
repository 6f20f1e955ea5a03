#pragma once
#include "commands/arguments.h"

namespace ttafel::commands {

// ttafel export [OPTIONS] [NAMEFILE]: the Tiny Tafel of a suite database, as
// F3 and F5 to FILE write it.
const CommandEntry& exportcommand();

}  // namespace ttafel::commands
