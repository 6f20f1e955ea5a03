/*
 * Carries one import from arguments to finished database: the arguments become a request, the
 * request fills a model in memory, and the model is written to the folder and summed up on
 * standard output. A failure at one stage ends the run before the next, so the folder is not
 * touched until importfile has given a summary.
 */
#include "gedcom_command.h"

#include <array>
#include <string_view>

#include "commands/command_line.h"
#include "commands/gedcom_import.h"
#include "folder_writer.h"
#include "platform/command_line.h"
#include "platform/text_forms.h"

namespace ttafel::dbtool {

namespace {

constexpr std::array<commands::OptionEntry, 1> kFolderOption = {{
    {"dir", 0, "DIR", "where the files go, created if missing (default .)"},
}};
constexpr auto kOptions = commands::joinoptions(kFolderOption, commands::kImportOptions);

constexpr std::string_view kDetails =
    "Writes BASE.NAM, BASE.MSC and BASE.IDX (with --select BASE.SEL, with --list\n"
    "BASE.REL) into DIR, replacing a database of that name only when every file\n"
    "is complete. Exit status 0 when the database was written, 1 when not, 2 for\n"
    "a usage error.\n";

int runimport(const commands::CommandEntry& entry, const commands::Arguments& args,
              commands::Streams& io, commands::System& system) {
    // Gives "velmora-db import: " with the entry below, put before the error messages.
    const std::string prefix = std::string(entry.program) + " " + std::string(entry.name) + ": ";
    auto parsed = commands::readimportrequest(args);
    if (auto* error = std::get_if<commands::UsageError>(&parsed)) {
        commands::showusageerror(entry, error->message, io.err);
        return platform::kUsageStatus;
    }
    commands::ImportRequest& request = std::get<commands::ImportRequest>(parsed);
    // The suite's other programs edit the database: each record belongs to one marriage or one
    // individual.
    gedcom::DatabaseModel model;
    request.options.threads = system.threads;
    const auto summary = commands::importfile(system.files, request, gedcom::MiscLayout::Separate,
                                              prefix, io, model);
    if (!summary) return 1;

    // SIGINT, SIGTERM and SIGHUP wait from here until the folder holds the
    // old database or the new one whole, and what it holds is said.
    const std::string dir(args.value("dir").value_or("."));
    std::string problem = makefolder(dir);
    // Kept at function level so that the set outlives the messages below; the writedatabase
    // overload that takes a folder name would destroy its set before they are printed.
    platform::FileSetReplacement files(dir);
    // When makefolder failed the set exists but nothing is written, and the folder's problem is
    // the one reported.
    if (problem.empty()) problem = writedatabase(model, files);
    if (!problem.empty()) {
        io.err << prefix << printable(problem) << "\n";
        return 1;
    }
    io.out << "imported " << printable(request.gedcomfile) << " into";
    for (const std::string& path : files.paths()) io.out << " " << printable(path);
    io.out << "\n";
    for (const std::string& line : gedcom::summarylines(*summary)) io.out << "  " << line << "\n";
    return 0;
}

}  // namespace

int importcommand(std::span<const std::string> args, commands::Streams& io, commands::System& system) {
    static const commands::CommandEntry entry{
        .program = "velmora-db",
        .name = "import",
        .operands = "FILE.ged",
        .purpose = "make a suite database from a GEDCOM file",
        .options = kOptions,
        .minoperands = 1,
        .maxoperands = 1,
        .details = kDetails,
        .run = runimport,
    };
    return commands::runcommand(entry, args, io, system);
}

}  // namespace ttafel::dbtool
