#pragma once
// ttafel with arguments: the commands of the table, --help and --version.
#include <span>
#include <string>

#include "commands/arguments.h"

namespace ttafel::commands {

// The commands in the order the help lists them.
std::span<const CommandEntry* const> commandtable();

// Runs one command with its arguments (without the program and command
// names): its options read by the table, its help, or its usage error.
int runcommand(const CommandEntry& entry, std::span<const std::string> args, Streams& io, System& system);

// Runs the command the arguments (without the program name) ask for on the
// system given, and gives its exit status.
int runcommandline(std::span<const std::string> args, Streams& io, System& system);

// runcommandline on the process's own arguments, standard streams, disk
// and environment.
int runmain(int argc, char** argv);

}  // namespace ttafel::commands
