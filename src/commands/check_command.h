#pragma once
#include "commands/arguments.h"

namespace ttafel::commands {

// ttafel check FILE...: what in each Tiny Tafel breaks the format, and
// whether matching can use it.
const CommandEntry& checkcommand();

}  // namespace ttafel::commands
