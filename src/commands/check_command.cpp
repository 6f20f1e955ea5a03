#include "commands/check_command.h"

#include <ostream>

#include "commands/exit_status.h"
#include "commands/program_name.h"
#include "commands/tafel_files.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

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
    if (!s.refused) out << counted(s.datalines, "data line") << ", ";
    out << counted(s.errors, "error") << ", " << counted(s.warnings, "warning") << ", "
        << counted(s.notes, "note") << ": " << (s.usable() ? "usable" : "not usable") << " for matching\n";
}

int runcheck(const CommandEntry& entry, const Arguments& args, Streams& io) {
    std::vector<std::string> problems;
    const std::vector<std::string> files = tafelfiles(args.operands, problems);
    for (const std::string& p : problems) io.err << kProgramName << ' ' << entry.name << ": " << p << '\n';
    std::size_t usable = 0;
    Progress progress(io, std::string(kProgramName) + " " + std::string(entry.name), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string shownname = printable(files[i]);
        matching::TafelReader reader([](matching::DataLine&&) {});
        const std::string problem = readtafelfile(files[i], reader);
        if (!problem.empty()) {
            io.err << kProgramName << ' ' << entry.name << ": " << shownname << ": cannot read: " << problem << '\n';
        } else {
            showfindings(shownname, reader.summary(), io.out);
            if (reader.summary().usable()) ++usable;
        }
        progress.done(i + 1);
    }
    if (files.size() > 1)
        io.out << counted(static_cast<long>(files.size()), "file") << ": " << usable << " usable for matching, "
               << files.size() - usable << " not\n";
    return usable == files.size() && problems.empty() ? kStatusSuccess : kStatusNegative;
}

constexpr std::string_view kDetails =
    "Reads Tiny Tafels written by any program and prints one FILE:LINE: finding per\n"
    "line that breaks the format (errors), strays from it (warnings) or tells how it\n"
    "was read (notes), then a summary of each file. A directory is searched for\n"
    "files ending in .tt. Exit status 0 when every file is a Tiny Tafel that\n"
    "matching can use, 1 when one is not, 2 for a usage error.\n";

}  // namespace

const CommandEntry& checkcommand() {
    static const CommandEntry entry{
        .name = "check",
        .operands = "FILE...",
        .purpose = "read Tiny Tafels from any program and report what breaks the format",
        .options = {},
        .minoperands = 1,
        .maxoperands = kAnyNumber,
        .details = kDetails,
        .run = runcheck,
    };
    return entry;
}

}  // namespace ttafel::commands
