#pragma once
// The import subcommand of velmora-db: a GEDCOM file in, a database out.
#include <ostream>
#include <string>
#include <vector>

namespace ttafel::dbtool {

// Its line in the tool's list of commands.
inline constexpr const char* kImportUsage =
    "import FILE.ged [--dir DIR] [--name BASE] [OPTIONS]   make a database from a GEDCOM file";

// Runs `velmora-db import` with the arguments after the command name. The
// summary goes to `out`; reports of lines, warnings, errors and (when
// `showprogress`) a progress count go to `err`. Returns the exit status.
int importcommand(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  bool showprogress);

}  // namespace ttafel::dbtool
