/*
 * Matches the lines of one Tiny Tafel against those of others and writes the matches found,
 * ranked. runmatch reads the options, gives the first operand's lines to the Matcher, offers it
 * the lines of the other files, and turns its ranking into rows for the writers. My lines must be
 * in the matcher before the others are read, since the reader of each other file filters through
 * it. A file's number ties the steps together: lines are offered under the index their file gets
 * in the list of sources. The identities of the files read are kept to the end, when the output
 * file is checked against them.
 */
#include "commands/match_command.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "commands/exit_status.h"
#include "commands/output_file.h"
#include "commands/program_name.h"
#include "commands/tafel_files.h"
#include "matching/match_writers.h"
#include "matching/matcher.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

using matching::DataLine;
using matching::Matcher;

constexpr int kLargestSlack = 1000;

constexpr OptionEntry kOptions[] = {
    {"slack", 0, "N", "let year ranges miss each other by up to N years (default 0)"},
    {"undated", 0, "", "let lines without years match on their Soundex code alone"},
    {"min-interest", 0, "N", "only matches of interest N or more (0-6)"},
    {"limit", 0, "N", "only the best N matches"},
    {"format", 0, "FORMAT", "text (default), csv or json"},
    {"output", 'o', "FILE", "write to FILE, whole or not at all (-: standard output)"},
};

// The values here are the defaults: readoptions changes only what the command line gives.
struct MatchOptions {
    matching::MatchRules rules;
    int mininterest = 0;
    // The largest size_t stands for no limit, as the rows never reach that count.
    std::size_t limit = std::numeric_limits<std::size_t>::max();
    matching::MatchFormat format = matching::MatchFormat::Text;
    std::string output;  // empty: standard output
};

// The options as given, or nothing after a usage error has been shown.
std::optional<MatchOptions> readoptions(const CommandEntry& entry, const Arguments& args, std::ostream& err) {
    MatchOptions options;
    options.rules.undated = args.has("undated");
    // One row for each numeric option: its range, the words for its error message and where the
    // number goes. The setters refer to the local options, so the table must not outlive this
    // call.
    const struct {
        std::string_view name, what;
        int smallest, largest;
        std::function<void(int)> set;
    } numbers[] = {
        {"slack", "a number of years", 0, kLargestSlack, [&](int n) { options.rules.slack = n; }},
        {"min-interest", "an interest", 0, matching::kMostInterest, [&](int n) { options.mininterest = n; }},
        {"limit", "a number of matches", 1, std::numeric_limits<int>::max(),
         [&](int n) { options.limit = static_cast<std::size_t>(n); }},
    };
    for (const auto& number : numbers) {
        const auto text = args.value(number.name);
        if (!text) continue;
        // Both bounds are allowed values: --limit starts at 1, so 0 is a usage error there, while
        // --slack 0 is the default spelled out.
        const auto n = parsenumber(*text, number.smallest, number.largest);
        if (!n) {
            showusageerror(entry,
                           "--" + std::string(number.name) + " takes " + std::string(number.what) + " from " +
                               std::to_string(number.smallest) + " to " + std::to_string(number.largest),
                           err);
            return std::nullopt;
        }
        number.set(*n);
    }
    if (const auto name = args.value("format")) {
        const auto format = matching::matchformat(*name);
        if (!format) {
            showusageerror(entry, "--format is text, csv or json", err);
            return std::nullopt;
        }
        options.format = *format;
    }
    if (const auto output = args.value("output")) {
        // Refused because an empty output field already means standard output; -o "" would
        // otherwise pass for no -o at all.
        if (output->empty()) {
            showusageerror(entry, "-o needs a file name", err);
            return std::nullopt;
        }
        // With -o - the field stays empty, just as without the option.
        if (*output != kStandardOutput) options.output = *output;
    }
    // The search skips MINE; begin() + 1 is valid because the command entry demands two operands.
    // Standard input can be read only once, so no other operand may claim it.
    if (std::find(args.operands.begin() + 1, args.operands.end(), kStandardInput) != args.operands.end()) {
        showusageerror(entry, "only MINE may be - (standard input)", err);
        return std::nullopt;
    }
    return options;
}

// Gives my lines to the matcher; false, with the message shown, when my
// file cannot be read or holds nothing to match.
bool readmine(platform::FileSystem& files, const std::string& path, Matcher& matcher, FileIdentity& identity,
              std::string_view prefix,
              Streams& io) {
    // Lines go into the matcher while the file is being read, so a failure halfway leaves some of
    // them there. The caller must give the matcher up when this returns false, as runmatch does.
    matching::TafelReader reader([&](DataLine&& line) { matcher.addmine(std::move(line)); });
    if (const std::string problem = readtafelfile(files, path, reader, io.in, &identity); !problem.empty()) {
        io.err << prefix << shownname(path) << ": cannot read: " << problem << '\n';
        return false;
    }
    if (!reader.summary().usable()) {
        io.err << prefix << shownname(path) << ": not usable for matching (see " << kProgramName << " check)\n";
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
    std::size_t offered = 0;  // files other than mine, each once, read or not
    bool trouble = false;     // an operand or a file could not be used
    SeenFiles seen;           // mine and theirs
};

// Offers the lines of every file the operands name to the matcher, each
// file once and mine not at all; names each one that could not be read or
// is no Tiny Tafel.
TheirFiles offerothers(platform::FileSystem& files, std::span<const std::string> operands, Matcher& matcher,
                       const FileIdentity& mine,
                       const std::string& command, Streams& io) {
    const std::string prefix = command + ": ";
    TheirFiles read;
    const TafelFiles found = tafelfiles(files, operands);
    read.trouble = !found.problems.empty();
    for (const std::string& p : found.problems) io.err << prefix << p << '\n';
    SeenFiles& seen = read.seen;
    // Mine is entered first, so the same file met again among the others counts as seen and is not
    // matched against itself.
    seen.first(mine);
    Progress progress(io, command, found.paths.size());
    // The step expression counts the file as done, so files passed over with continue move the
    // progress on too.
    for (std::size_t i = 0; i < found.paths.size(); progress.done(++i)) {
        const std::string& path = found.paths[i];
        // The index this file will have if it is kept. A file that is not kept adds no entry, so
        // the next one gets the same number: after two kept files, a refused third and the fourth
        // both use 2. That is why dropfile must clear the number before the loop goes on.
        const std::size_t file = read.files.size();
        matching::TafelReader reader([&](DataLine&& line) { matcher.offer(line, file); },
                                     matching::LineFilter(matcher),
                                     matching::TafelReader::Findings::OnlyRefusal);
        FileIdentity theirs;
        const std::string problem = readtafelfile(files, path, reader, io.in, &theirs);
        // The identity is known only once the file has been read, so a repeated file has already
        // offered its lines and they have to be dropped again.
        if (!seen.first(theirs)) {  // mine, or a file offered before under another name
            matcher.dropfile(file);
            continue;
        }
        // Counted after the test for repeats but before the one for errors, so runmatch can tell
        // files that failed from no other file at all.
        ++read.offered;
        if (!problem.empty() || reader.refused()) {
            io.err << prefix << printable(path);
            if (!problem.empty()) {
                io.err << ": cannot read: " << problem << '\n';
            } else {
                // front() needs a finding to be there: this relies on a refused file having at
                // least one.
                const matching::Finding& why = reader.summary().findings.front();
                if (why.line > 0) io.err << ':' << why.line;
                io.err << ": " << printable(why.message) << "; skipped\n";
            }
            matcher.dropfile(file);
            read.trouble = true;
            continue;
        }
        read.files.push_back({path, reader.summary().name});
    }
    return read;
}

// The matcher's matches of the interest asked for, best first, as the
// writers take them; the list says how many more the limit left out.
std::vector<matching::MatchRow> matchrows(const Matcher& matcher, const MatchOptions& options,
                                          std::size_t& unshown) {
    const std::vector<matching::Match> ranked = matcher.ranked();
    std::vector<matching::MatchRow> rows;
    // The smaller of the two, because the limit may be the largest size_t and reserving that many
    // rows would throw.
    rows.reserve(std::min(ranked.size(), options.limit));
    unshown = 0;
    for (const matching::Match& m : ranked) {
        // Skipped rather than ending the loop, since the ranking does not go by interest first.
        // These matches do not count as unshown: with --min-interest 3, --limit 2 and ranked
        // interests 5, 2, 4, 3, the rows are 5 and 4, and unshown is 1 for the last.
        if (m.interest < options.mininterest) continue;
        if (rows.size() == options.limit) {
            ++unshown;
            continue;
        }
        const matching::TheirLine theirs = matcher.theirs(m);
        rows.push_back({m.mine, m.file, theirs.line, theirs.text, m.score()});
    }
    return rows;
}

// Writes the matches to standard output or in place of the -o file, which
// may be none of the Tiny Tafels read.
bool writeoutput(platform::FileSystem& files, const matching::MatchList& list, const MatchOptions& options,
                 const SeenFiles& read,
                 const std::string& prefix, Streams& io) {
    if (options.output.empty()) {
        matching::writematches(list, options.format, io.out, io.outterminal);
        return true;
    }
    // Compared by identity, so another name for a file that was read is caught too. The test comes
    // before openreplacement, so a refused run begins no replacement.
    if (read.seen(files.identity(options.output))) {
        io.err << prefix << printable(options.output) << ": is a file this run read; the matches never replace it\n";
        return false;
    }
    // -o /dev/tty reaches a terminal as standard output does.
    const auto file = files.openreplacement(options.output);
    // The text is gathered in memory because replacefile takes it in one piece; the stream must
    // live until that call is over, as view() only points into it.
    std::ostringstream bytes;
    matching::writematches(list, options.format, bytes, file->terminal());
    return replacefile(*file, options.output, bytes.view(), prefix, io.err);
}

// Trouble outranks the matches: when one file fails and others match, the matches are written but
// the status is still kStatusTrouble. kStatusNegative means that all went well and no row was left
// to show.
int runmatch(const CommandEntry& entry, const Arguments& args, Streams& io, System& system) {
    const std::string command = std::string(kProgramName) + " " + std::string(entry.name);
    const std::optional<MatchOptions> options = readoptions(entry, args, io.err);
    if (!options) return kStatusTrouble;
    Matcher matcher(options->rules);
    const std::string& minepath = args.operands[0];
    FileIdentity mine;
    if (!readmine(system.files, minepath, matcher, mine, command + ": ", io)) return kStatusTrouble;
    const TheirFiles theirs =
        offerothers(system.files, std::span<const std::string>(args.operands).subspan(1), matcher, mine, command, io);
    if (theirs.offered == 0 && !theirs.trouble) {
        io.err << command << ": " << shownname(minepath)
               << " was the only file offered: name other Tiny Tafels, or folders of them, to match it against\n";
        return kStatusTrouble;
    }
    if (theirs.files.empty()) return kStatusTrouble;  // each file named, nothing to show

    std::vector<matching::MatchSource> sources;
    // Same order as theirs.files, so the file number in a match finds its path and name here.
    for (const TheirFile& file : theirs.files) sources.push_back({file.path, file.name});
    matching::MatchList list{minepath == kStandardInput ? kStandardInputName : std::string_view(minepath),
                             matcher.mine(), sources, {}};
    // The count of matches beyond the limit goes straight into the list through the reference.
    const std::vector<matching::MatchRow> rows = matchrows(matcher, *options, list.unshown);
    list.rows = rows;
    if (!writeoutput(system.files, list, *options, theirs.seen, command + ": ", io)) return kStatusTrouble;
    if (theirs.trouble) return kStatusTrouble;
    return rows.empty() ? kStatusNegative : kStatusSuccess;
}

// Help text that repeats the rules of matching and ranking in words; a change to those rules needs
// one here as well.
constexpr std::string_view kDetails =
    "A line of MINE matches a line of another Tiny Tafel when both have the same\n"
    "Soundex code and their year ranges (earliest to latest year; one year when only\n"
    "one is given) overlap, or miss each other by no more than --slack years. Lines\n"
    "without years match only with --undated. Matches with the same spelling of the\n"
    "surname come first, then those naming more of the same place words, then those\n"
    "flagged with more interest (* high, : moderate, . low). Each match shows the\n"
    "code, both lines, their file and the N line of the researcher to write to.\n"
    "OTHER may be a directory: its files ending in .tt (any case) are read, at any\n"
    "depth. Each file is read once, however often it is named; MINE is not matched\n"
    "against itself. MINE - reads standard input. The interest of a match is the\n"
    "highest interest level of each line, added: 0 to 6.\n";

}  // namespace

// Both statics are made on the first call and last until the program ends, so the reference stays
// good. The details come first because the entry is built from them.
const CommandEntry& matchcommand() {
    static const std::string details = std::string(kDetails) + std::string(kTafelStatusHelp);
    static const CommandEntry entry{
        .name = "match",
        .operands = "MINE OTHER...",
        .purpose = "the lines of MINE that match lines of the others",
        .options = kOptions,
        .minoperands = 2,
        .maxoperands = kAnyNumber,
        .details = details,
        .run = runmatch,
    };
    return entry;
}

}  // namespace ttafel::commands
