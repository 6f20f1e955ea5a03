#include "commands/gedcom_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <vector>

#include "commands/headless_report.h"
#include "commands/program_name.h"
#include "platform/text_forms.h"
#include "gedcom/database_writer.h"
#include "gedcom/import.h"
#include "platform/memory_files.h"

namespace ttafel::commands {

namespace {

constexpr std::array<OptionEntry, 5> kImportOptions = {{
    {"married-names", 0, "", "index married women under their husbands' surnames"},
    {"select", 0, "WHO", "ancestors:XREF or descendants:XREF into the select work file (base B)"},
    {"list", 0, "WHO", "ancestors:XREF or descendants:XREF as a list of the relative work file (base C)"},
    {"charset", 0, "SET", "read the texts as UTF-8, ANSEL, ANSI or IBMPC, whatever the file says"},
    {"stop-on-error", 0, "", "stop at a malformed line instead of leaving it out"},
}};
constexpr auto kOptions = joinoptions(kImportOptions, kReportOptions);

// A progress count shows from this many individuals on: fewer go by too quickly to be seen.
constexpr int kProgressFrom = 10000;

std::variant<gedcom::ImportOptions, UsageError> readimportoptions(const Arguments& args) {
    gedcom::ImportOptions options;
    options.marriedindex = args.has("married-names");
    options.stoponmalformed = args.has("stop-on-error");
    if (const auto charset = args.value("charset")) {
        options.charset = gedcom::charsetnamed(gedcom::asciicapitals(*charset));
        if (!options.charset) return UsageError{gedcom::charsetusage(*charset)};
    }
    for (const auto& [name, value] : args.options) {
        if (name != "select" && name != "list") continue;
        gedcom::RelativeChoice choice;
        if (!gedcom::parserelativechoice(value, choice))
            return UsageError{gedcom::relativechoiceusage("--" + std::string(name), value)};
        (name == "select" ? options.select : options.lists).push_back(choice);
    }
    return options;
}

int rungedcom(const CommandEntry& entry, const Arguments& args, Streams& io) {
    const std::string prefix = std::string(kProgramName) + " " + std::string(entry.name) + ": ";
    auto request = readreportoptions(args, std::getenv("SOURCE_DATE_EPOCH"));
    auto options = readimportoptions(args);
    const UsageError* error = std::get_if<UsageError>(&request);
    if (!error) error = std::get_if<UsageError>(&options);
    UsageError nowork;
    if (!error) {
        // The work file of base B or C exists only when the import makes it.
        const int base = std::get<ReportRequest>(request).base;
        const auto& import = std::get<gedcom::ImportOptions>(options);
        if (base == database::base::kSelectFile && import.select.empty()) {
            nowork.message = "--base B reports the select work file, which only --select makes";
        } else if (base == database::base::kRelFile && import.lists.empty()) {
            nowork.message = "--base C reports the relative work file, which only --list makes";
        }
        if (!nowork.message.empty()) error = &nowork;
    }
    if (error) {
        showusageerror(entry, error->message, io.err);
        return kStatusTrouble;
    }
    const ReportRequest& r = std::get<ReportRequest>(request);
    gedcom::ImportOptions& import = std::get<gedcom::ImportOptions>(options);
    const std::string& gedcomfile = args.operands[0];
    const std::string shown = printable(gedcomfile);

    ReportStart start;
    if (!startreport(r, prefix, io, start)) return kStatusFailed;
    HandoverBlock& block = start.block;
    // The suite's database that the block names is guarded too: it is the user's.
    std::vector<GuardedFile> guarded{{gedcomfile, "the GEDCOM file"}, {start.blockpath, "the hand-over block"}};
    for (int f : {fnames::kNameFile, fnames::kMiscFile, fnames::kIndexFile, fnames::kSelectFile, fnames::kRelFile,
                  fnames::kSetupTable})
        guarded.push_back({std::string(platform::trimname(block.fname[f])), "a file of the suite's database"});
    if (refusesoutput(r, guarded, prefix, io)) return kStatusFailed;

    std::ifstream in(gedcomfile, std::ios::binary);
    if (!in) {
        io.err << prefix << shown << ": cannot read: " << std::strerror(errno) << '\n';
        return kStatusFailed;
    }
    std::size_t progresswidth = 0;  // of the progress line shown; cleared after the import
    if (io.errterminal) {
        import.progress = [&](int done) {
            if (done < kProgressFrom) return;
            const std::string line = prefix + std::to_string(done) + " individuals read";
            io.err << '\r' << line << std::flush;
            progresswidth = line.size();
        };
    }
    gedcom::DatabaseModel model;
    const gedcom::ImportResult result = gedcom::importgedcom(in, import, model);
    if (progresswidth > 0) io.err << '\r' << std::string(progresswidth, ' ') << '\r' << std::flush;
    for (const std::string& m : result.messages) io.err << shown << ": " << printable(m) << '\n';
    if (!result.ok) {
        io.err << prefix << shown << ": " << printable(result.error) << '\n';
        return kStatusFailed;
    }

    // The database exists in memory only, under the names the import would give its files.
    gedcom::namefiles(model.files, gedcom::basenamefrom(gedcomfile));
    platform::MemoryFileSystem files;
    std::string problem;
    if (!gedcom::writedatabase(model, files, problem)) {
        io.err << prefix << shown << ": " << printable(problem) << '\n';
        return kStatusFailed;
    }
    block.fname[fnames::kNameFile] = model.files.name;
    block.fname[fnames::kMiscFile] = model.files.misc;
    block.fname[fnames::kIndexFile] = model.files.index;
    block.fname[fnames::kSelectFile] = model.files.select;
    block.fname[fnames::kRelFile] = model.files.rel;
    const ReportOutcome outcome = writeheadless(files, block, r, start.header, reportday(r));
    if (!outcome.ok) {
        io.err << prefix << shown << ": " << printable(outcome.problem) << '\n';
        return kStatusFailed;
    }
    platform::PosixFileSystem disk;
    return deliverreport(disk, outcome, r, prefix, io);
}

constexpr std::string_view kDetails =
    "The GEDCOM file is imported as velmora-db import does it, into memory only, and\n"
    "the report is the one ttafel export writes of that database with the same\n"
    "options: the F line names BASE.NAM, BASE from the GEDCOM file's name. Base B\n"
    "needs --select, base C --list. Nothing is written but the report. Exit status\n"
    "0 when the report was written, 1 when not, 2 for a usage error.\n";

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
