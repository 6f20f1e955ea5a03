#pragma once
#include "commands/arguments.h"

namespace ttafel::commands {

// ttafel serve [OPTIONS]: the collection as an HTTP service.
const CommandEntry& servecommand();

}  // namespace ttafel::commands
