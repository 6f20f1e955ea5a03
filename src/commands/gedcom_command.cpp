#include "commands/gedcom_command.h"

#include <ostream>
#include <vector>

#include "commands/gedcom_import.h"
#include "commands/headless_report.h"
#include "commands/program_name.h"
#include "gedcom/database_writer.h"
#include "platform/memory_files.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

constexpr auto kOptions = joinoptions(kImportOptions, kReportOptions);

// What a gedcom command line asks for: the import and the report of its database.
struct GedcomRequest {
    ImportRequest import;
    ReportRequest report;
};

std::variant<GedcomRequest, UsageError> readgedcomrequest(const Arguments& args,
                                                          const platform::Environment& environment) {
    auto report = readreportoptions(args, environment);
    if (auto* error = std::get_if<UsageError>(&report)) return *error;
    auto import = readimportrequest(args);
    if (auto* error = std::get_if<UsageError>(&import)) return *error;
    GedcomRequest request{std::move(std::get<ImportRequest>(import)),
                          std::move(std::get<ReportRequest>(report))};
    // The work file of base B or C exists only when the import makes it.
    if (request.report.base == database::base::kSelectFile && request.import.options.select.empty())
        return UsageError{"--base B reports the select work file, which only --select makes"};
    if (request.report.base == database::base::kRelFile && request.import.options.lists.empty())
        return UsageError{"--base C reports the relative work file, which only --list makes"};
    return request;
}

// The GEDCOM file and the hand-over block, and the suite's database that the
// block names: the user's files, which the report must not replace.
std::vector<GuardedFile> guardedfiles(const std::string& gedcomfile, const ReportStart& start) {
    std::vector<GuardedFile> guarded{{gedcomfile, "the GEDCOM file"}, {start.blockpath, "the hand-over block"}};
    for (int f : {fnames::kNameFile, fnames::kMiscFile, fnames::kIndexFile, fnames::kSelectFile, fnames::kRelFile,
                  fnames::kSetupTable})
        guarded.push_back({std::string(platform::trimname(start.block.fname[f])),
                           "a file of the suite's database"});
    return guarded;
}

// The report of the imported database, which exists in memory only, under
// the names the import gives its files.
ReportOutcome reportofmodel(const gedcom::DatabaseModel& model, const ReportRequest& request,
                            ReportStart& start) {
    platform::MemoryFileSystem files;
    ReportOutcome failed;
    if (!gedcom::writedatabase(model, files, failed.problem)) return failed;
    HandoverBlock& block = start.block;
    block.fname[fnames::kNameFile] = model.files.name;
    block.fname[fnames::kMiscFile] = model.files.misc;
    block.fname[fnames::kIndexFile] = model.files.index;
    block.fname[fnames::kSelectFile] = model.files.select;
    block.fname[fnames::kRelFile] = model.files.rel;
    return writeheadless(files, block, request, start.header, reportday(request));
}

int rungedcom(const CommandEntry& entry, const Arguments& args, Streams& io, System& system) {
    const std::string prefix = std::string(kProgramName) + " " + std::string(entry.name) + ": ";
    auto parsed = readgedcomrequest(args, system.environment);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        showusageerror(entry, error->message, io.err);
        return kStatusTrouble;
    }
    GedcomRequest& request = std::get<GedcomRequest>(parsed);
    ReportStart start;
    if (!startreport(system, request.report, prefix, io, start)) return kStatusFailed;
    if (refusesoutput(system.files, request.report, guardedfiles(request.import.gedcomfile, start),
                      prefix, io))
        return kStatusFailed;
    // No other program reads the database: its records may be shared.
    gedcom::DatabaseModel model;
    request.import.options.threads = system.threads;
    if (!importfile(system.files, request.import, gedcom::MiscLayout::Shared, prefix, io, model))
        return kStatusFailed;
    const ReportOutcome outcome = reportofmodel(model, request.report, start);
    if (!outcome.ok) {
        io.err << prefix << printable(request.import.gedcomfile) << ": "
               << printable(outcome.problem) << '\n';
        return kStatusFailed;
    }
    return deliverreport(system.files, outcome, request.report, prefix, io);
}

constexpr std::string_view kDetails =
    "The GEDCOM file is imported as velmora-db import does it, into memory only, and\n"
    "the report is the one ttafel export writes of that database with the same\n"
    "options: the F line names BASE.NAM, BASE from --name or the GEDCOM file's\n"
    "name. Every birth place is kept, whatever the file's size. Base B needs\n"
    "--select, base C --list. Nothing is written but the report. Exit status 0\n"
    "when the report was written, 1 when not, 2 for a usage error.\n";

}  // namespace

const CommandEntry& gedcomcommand() {
    static const CommandEntry entry{
        .name = "gedcom",
        .operands = "FILE.ged",
        .purpose = "the Tiny Tafel of a GEDCOM file, in one step",
        .options = kOptions,
        .minoperands = 1,
        .maxoperands = 1,
        .details = kDetails,
        .run = rungedcom,
    };
    return entry;
}

}  // namespace ttafel::commands
