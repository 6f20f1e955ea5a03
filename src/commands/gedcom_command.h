#pragma once
#include "commands/arguments.h"

namespace ttafel::commands {

// ttafel gedcom [OPTIONS] FILE.ged: the Tiny Tafel of a GEDCOM file, imported
// into a database held in memory only.
const CommandEntry& gedcomcommand();

}  // namespace ttafel::commands
