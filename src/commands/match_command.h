#pragma once
#include "commands/arguments.h"

namespace ttafel::commands {

// ttafel match [OPTIONS] MINE OTHER...: the lines of my Tiny Tafel that match
// lines of the others, best matches first.
const CommandEntry& matchcommand();

}  // namespace ttafel::commands
