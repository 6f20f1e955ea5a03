#pragma once
#include "commands/arguments.h"

namespace ttafel::commands {

// ttafel collection add|list|remove: the collection that ttafel serve
// serves, administered from the command line, while it runs or not.
const CommandEntry& collectioncommand();

}  // namespace ttafel::commands
