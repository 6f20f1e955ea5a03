#pragma once
// The import subcommand of velmora-db: a GEDCOM file in, a database out.
#include <span>
#include <string>

#include "commands/arguments.h"

namespace ttafel::dbtool {

// Its line in the tool's list of commands.
inline constexpr const char* kImportUsage =
    "import FILE.ged [--dir DIR] [--name BASE] [OPTIONS]   make a database from a GEDCOM file";

// Runs `velmora-db import` with the arguments after the command name. The
// summary goes to standard output; reports of lines, warnings, errors and
// (on a terminal) a progress count to standard error. Returns the exit status.
int importcommand(std::span<const std::string> args, commands::Streams& io, commands::System& system);

}  // namespace ttafel::dbtool
