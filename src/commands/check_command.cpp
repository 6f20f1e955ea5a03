/*
 * Reads each Tiny Tafel named on the command line or found in a named folder, prints its findings
 * and a summary line, and derives the exit status from the totals. The reader does the judging;
 * the data lines it delivers are thrown away. Findings go to standard output and files that cannot
 * be read to standard error, so the two can be separated.
 */
#include "commands/check_command.h"

#include <ostream>

#include "commands/exit_status.h"
#include "commands/program_name.h"
#include "commands/tafel_files.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

// Gives "1 error", but "0 errors" and "2 errors"; it suits only nouns whose plural adds an s.
std::string counted(long n, std::string_view thing) {
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// The findings of one file, like a compiler's, then its summary line.
void showfindings(const std::string& shownname, const matching::TafelSummary& s, std::ostream& out) {
    for (const matching::Finding& f : s.findings) {
        out << shownname;
        if (f.line > 0) out << ':' << f.line;
        out << ": " << matching::severityname(f.severity) << ": " << printable(f.message) << '\n';
    }
    if (s.unshown > 0) out << shownname << ": " << counted(static_cast<long>(s.unshown), "more finding") << " not shown\n";
    out << shownname << ": ";
    // The count of data lines is left out for a file the reader refused.
    if (!s.refused) out << counted(s.datalines, "data line") << ", ";
    out << counted(s.errors, "error") << ", " << counted(s.warnings, "warning") << ", "
        << counted(s.notes, "note") << ": " << (s.usable() ? "usable" : "not usable") << " for matching\n";
}

int runcheck(const CommandEntry& entry, const Arguments& args, Streams& io, System& system) {
    const std::string command = std::string(kProgramName) + " " + std::string(entry.name);
    const TafelFiles files = tafelfiles(system.files, args.operands);
    for (const std::string& p : files.problems) io.err << command << ": " << p << '\n';
    bool trouble = !files.problems.empty();
    SeenFiles seen;
    std::size_t checked = 0, usable = 0;
    Progress progress(io, command, files.paths.size());
    // The count advances in the loop's header so that a file skipped by continue still moves the
    // progress on.
    for (std::size_t i = 0; i < files.paths.size(); progress.done(++i)) {
        // Each file gets a reader of its own, so that one file's findings and counts don't run
        // into the next one's summary.
        matching::TafelReader reader([](matching::DataLine&&) {});
        FileIdentity identity;
        const std::string problem = readtafelfile(system.files, files.paths[i], reader, io.in, &identity);
        // Tested before the problem is looked at, so a repeated file is neither reported nor
        // counted again.
        if (!seen.first(identity)) continue;  // the same file under another name
        const std::string shown = shownname(files.paths[i]);
        if (!problem.empty()) {
            io.err << command << ": " << shown << ": cannot read: " << problem << '\n';
            trouble = true;
            continue;
        }
        showfindings(shown, reader.summary(), io.out);
        ++checked;
        if (reader.summary().usable()) ++usable;
    }
    if (checked > 1)
        io.out << counted(static_cast<long>(checked), "file") << ": " << usable << " usable for matching, "
               << checked - usable << " not\n";
    // Trouble outranks the verdict: with three files checked, two of them usable, the status is
    // negative, but trouble if a fourth could not be read.
    if (trouble) return kStatusTrouble;
    return usable == checked ? kStatusSuccess : kStatusNegative;
}

constexpr std::string_view kDetails =
    "Reads Tiny Tafels written by any program and prints one FILE:LINE: finding per\n"
    "line that breaks the format (errors), strays from it (warnings) or tells how it\n"
    "was read (notes), then a summary of each file. A directory is searched for\n"
    "files ending in .tt, at any depth. FILE - reads standard input. A file named\n"
    "twice is checked once.\n";
}  // namespace

const CommandEntry& checkcommand() {
    // The entry holds only a view of this text, so it is static too and made before the entry.
    static const std::string details = std::string(kDetails) + std::string(kTafelStatusHelp);
    static const CommandEntry entry{
        .name = "check",
        .operands = "FILE...",
        .purpose = "read Tiny Tafels from any program and report what breaks the format",
        .options = {},
        .minoperands = 1,
        .maxoperands = kAnyNumber,
        .details = details,
        .run = runcheck,
    };
    return entry;
}

}  // namespace ttafel::commands
