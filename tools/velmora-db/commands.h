#pragma once
// The subcommands of velmora-db. A new subcommand is one more entry in the
// table of commands.cpp.
namespace ttafel::dbtool {

// Runs the command line; returns the process exit status.
int runcommand(int argc, char** argv);

}  // namespace ttafel::dbtool
