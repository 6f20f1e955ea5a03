#include "commands/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "commands/check_command.h"
#include "commands/collection_command.h"
#include "commands/exit_status.h"
#include "commands/export_command.h"
#include "commands/gedcom_command.h"
#include "commands/match_command.h"
#include "commands/program_name.h"
#include "commands/serve_command.h"
#include "platform/text_forms.h"
#include "platform/command_line.h"
#include "platform/threads.h"

namespace ttafel::commands {

namespace {

std::string programusage() {
    std::string text = "usage: ";
    text += kProgramName;
    text += "                   the full-screen program, as the suite's menu starts it\n";
    for (const CommandEntry* c : commandtable()) text += "       " + synopsis(*c) + "\n";
    text += "       " + std::string(kProgramName) + " --help | --version\n";
    return text;
}

std::string programhelp() {
    std::string text = programusage() + "\nCommands:\n";
    std::size_t widest = 0;
    for (const CommandEntry* c : commandtable()) widest = std::max(widest, c->name.size());
    for (const CommandEntry* c : commandtable()) {
        std::string line = "  " + std::string(c->name);
        line.resize(widest + 4, ' ');
        text += line + std::string(c->purpose) + "\n";
    }
    text += "\n'" + std::string(kProgramName) + " COMMAND --help' tells more of each command.\n";
    return text;
}

void programusageerror(std::string_view message, std::ostream& err) {
    err << kProgramName << ": " << message << '\n'
        << programusage() << "Try '" << kProgramName << " --help' for more information.\n";
}

const CommandEntry* findcommand(std::string_view name) {
    for (const CommandEntry* c : commandtable())
        if (c->name == name) return c;
    return nullptr;
}

}  // namespace

int runcommand(const CommandEntry& entry, std::span<const std::string> args, Streams& io, System& system) {
    auto parsed = parsearguments(entry, args);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        showusageerror(entry, error->message, io.err);
        return kStatusTrouble;
    }
    const Arguments& arguments = std::get<Arguments>(parsed);
    if (arguments.help) {
        io.out << helptext(entry);
        return kStatusSuccess;
    }
    return entry.run(entry, arguments, io, system);
}

std::span<const CommandEntry* const> commandtable() {
    static const CommandEntry* const table[] = {&exportcommand(), &gedcomcommand(), &checkcommand(),
                                               &matchcommand(), &servecommand(),
                                               &collectioncommand()};
    return table;
}

int runcommandline(std::span<const std::string> args, Streams& io, System& system) {
    int status;
    const std::string& first = args.empty() ? std::string() : args[0];
    if (first == "--help" || first == "-h") {
        io.out << programhelp();
        status = kStatusSuccess;
    } else if (first == "--version") {
        io.out << kProgramName << ' ' << platform::version() << '\n';
        status = kStatusSuccess;
    } else if (const CommandEntry* entry = findcommand(first)) {
        status = runcommand(*entry, args.subspan(1), io, system);
    } else {
        programusageerror((!first.empty() && first[0] == '-' ? "unknown option " : "unknown command ") +
                              printable(first),
                          io.err);
        return kStatusTrouble;
    }
    // Output that did not reach its file is lost: say so.
    if (!io.out.flush()) {
        io.err << kProgramName << ": cannot write the output\n";
        return kStatusTrouble;
    }
    return status;
}

int runmain(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    Streams io{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1, &std::cin};
    platform::PosixFileSystem files;
    const platform::Environment environment(environ);
    platform::ThreadBudget threads(platform::ThreadBudget::sparethreads());
    System system{files, environment, &threads};
    return runcommandline(args, io, system);
}

}  // namespace ttafel::commands
