#include "commands/match_command.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "commands/exit_status.h"
#include "commands/program_name.h"
#include "commands/tafel_files.h"
#include "matching/match_writers.h"
#include "matching/matcher.h"
#include "platform/command_line.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

using matching::DataLine;
using matching::Matcher;

constexpr int kLargestSlack = 1000;

constexpr OptionEntry kOptions[] = {
    {"slack", 0, "N", "let year ranges miss each other by up to N years (default 0)"},
    {"undated", 0, "", "let lines without years match on their Soundex code alone"},
    {"format", 0, "FORMAT", "text (default), csv or json"},
};

struct MatchOptions {
    matching::MatchRules rules;
    matching::MatchFormat format = matching::MatchFormat::Text;
};

// The options as given, or nothing after a usage error has been shown.
std::optional<MatchOptions> readoptions(const CommandEntry& entry, const Arguments& args, std::ostream& err) {
    MatchOptions options;
    options.rules.undated = args.has("undated");
    if (const auto slack = args.value("slack")) {
        const auto n = parsenumber(*slack, 0, kLargestSlack);
        if (!n) {
            showusageerror(entry, "--slack takes a number of years from 0 to " + std::to_string(kLargestSlack), err);
            return std::nullopt;
        }
        options.rules.slack = *n;
    }
    if (const auto name = args.value("format")) {
        const auto format = matching::matchformat(*name);
        if (!format) {
            showusageerror(entry, "--format is text, csv or json", err);
            return std::nullopt;
        }
        options.format = *format;
    }
    return options;
}

// Gives my lines to the matcher; false, with the message shown, when my
// file cannot be read or holds nothing to match.
bool readmine(const std::string& path, Matcher& matcher, FileIdentity& identity, std::string_view prefix,
              std::ostream& err) {
    matching::TafelReader reader([&](DataLine&& line) { matcher.addmine(std::move(line)); });
    if (const std::string problem = readtafelfile(path, reader, &identity); !problem.empty()) {
        err << prefix << printable(path) << ": cannot read: " << problem << '\n';
        return false;
    }
    if (!reader.summary().usable()) {
        err << prefix << printable(path) << ": not usable for matching (see " << kProgramName << " check)\n";
        return false;
    }
    return true;
}

struct TheirFile {
    std::string path;
    std::string name;  // the researcher's N line
};

// The files of theirs that were read, numbered as the matcher numbers them.
struct TheirFiles {
    std::vector<TheirFile> files;
    bool trouble = false;  // an operand or a file could not be read
};

// Offers the lines of every file the operands name to the matcher, but for
// my own file among them; says which could not be read or are no Tiny Tafel.
TheirFiles offerothers(std::span<const std::string> operands, Matcher& matcher, const FileIdentity& mine,
                       const std::string& command, Streams& io) {
    const std::string prefix = command + ": ";
    TheirFiles read;
    std::vector<std::string> problems;
    const std::vector<std::string> paths = tafelfiles(operands, problems);
    read.trouble = !problems.empty();
    for (const std::string& p : problems) io.err << prefix << p << '\n';
    Progress progress(io, command, paths.size());
    for (std::size_t i = 0; i < paths.size(); progress.done(++i)) {
        const std::size_t file = read.files.size();
        matching::TafelReader reader([&](DataLine&& line) { matcher.offer(line, file); },
                                     matching::LineFilter(matcher),
                                     matching::TafelReader::Findings::OnlyRefusal);
        FileIdentity theirs;
        const std::string problem = readtafelfile(paths[i], reader, &theirs);
        if (theirs.known && theirs == mine) {  // my own file among the collected ones
            matcher.dropfile(file);
            continue;
        }
        if (!problem.empty()) {
            io.err << prefix << printable(paths[i]) << ": cannot read: " << problem << '\n';
            matcher.dropfile(file);
            read.trouble = true;
            continue;
        }
        if (reader.refused()) {
            const matching::Finding& why = reader.summary().findings.front();
            io.err << prefix << printable(paths[i]) << (why.line > 0 ? ":" + std::to_string(why.line) : "")
                   << ": " << why.message << "; skipped\n";
            matcher.dropfile(file);
            continue;
        }
        read.files.push_back({paths[i], reader.summary().name});
    }
    return read;
}

// The matcher's matches, best first, as the writers take them.
std::vector<matching::MatchRow> matchrows(const Matcher& matcher) {
    const std::vector<matching::Match> ranked = matcher.ranked();
    std::vector<matching::MatchRow> rows;
    rows.reserve(ranked.size());
    for (const matching::Match& m : ranked) {
        const matching::TheirLine theirs = matcher.theirs(m);
        rows.push_back({m.mine, m.file, theirs.line, theirs.text, m.score()});
    }
    return rows;
}

int runmatch(const CommandEntry& entry, const Arguments& args, Streams& io) {
    const std::string command = std::string(kProgramName) + " " + std::string(entry.name);
    const std::optional<MatchOptions> options = readoptions(entry, args, io.err);
    if (!options) return platform::kUsageStatus;
    Matcher matcher(options->rules);
    const std::string& minepath = args.operands[0];
    FileIdentity mine;
    if (!readmine(minepath, matcher, mine, command + ": ", io.err)) return kStatusTrouble;
    const TheirFiles theirs =
        offerothers(std::span<const std::string>(args.operands).subspan(1), matcher, mine, command, io);

    std::vector<matching::MatchSource> sources;
    for (const TheirFile& file : theirs.files) sources.push_back({file.path, file.name});
    const std::vector<matching::MatchRow> rows = matchrows(matcher);
    matching::writematches({minepath, matcher.mine(), sources, rows}, options->format, io.out);
    if (theirs.trouble) return kStatusTrouble;
    return rows.empty() ? kStatusNegative : kStatusSuccess;
}

constexpr std::string_view kDetails =
    "A line of MINE matches a line of another Tiny Tafel when both have the same\n"
    "Soundex code and their year ranges (earliest to latest year; one year when only\n"
    "one is given) overlap, or miss each other by no more than --slack years. Lines\n"
    "without years match only with --undated. Matches with the same spelling of the\n"
    "surname come first, then those naming more of the same place words, then those\n"
    "flagged with more interest (* high, : moderate, . low). Each match shows the\n"
    "code, both lines, their file and the N line of the researcher to write to.\n"
    "OTHER may be a directory: its files ending in .tt (any case) are read, at any\n"
    "depth; MINE itself is skipped there. Exit status 0 when something matched, 1\n"
    "when nothing did, 2 on errors.\n";

}  // namespace

const CommandEntry& matchcommand() {
    static const CommandEntry entry{
        .name = "match",
        .operands = "MINE OTHER...",
        .purpose = "the lines of MINE that match lines of the others",
        .options = kOptions,
        .minoperands = 2,
        .maxoperands = kAnyNumber,
        .details = kDetails,
        .run = runmatch,
    };
    return entry;
}

}  // namespace ttafel::commands
