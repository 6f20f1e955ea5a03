/*
 * Compares one Tiny Tafel with a collection of others and prints the matching pairs of lines as
 * text, CSV or JSON. The run settles the options first, loads my file into a Matcher, then passes
 * the lines of the other files through it while they are being read. When the last file is done,
 * the ranked matches go with the list of files to one of three writers, which share one loop for
 * the order of the rows. A match refers to my line and to their file by index, so the file numbers
 * in the matcher and the positions in the list of files must stay in step.
 */
#include "commands/match_command.h"

#include <ostream>

#include "commands/exit_status.h"
#include "commands/program_name.h"
#include "commands/tafel_files.h"
#include "commands/text_forms.h"
#include "matching/matcher.h"
#include "platform/command_line.h"
#include "platform/prefetch.h"

namespace ttafel::commands {

namespace {

using matching::DataLine;
using matching::Match;

// Bounds what --slack accepts and is quoted in the message that refuses a value, so the two cannot
// drift apart.
constexpr int kLargestSlack = 1000;

constexpr OptionEntry kOptions[] = {
    {"slack", 0, "N", "let year ranges miss each other by up to N years (default 0)"},
    {"undated", 0, "", "let lines without years match on their Soundex code alone"},
    {"format", 0, "FORMAT", "text (default), csv or json"},
};

enum class Format { Text, Csv, Json };

struct FormatName {
    std::string_view name;
    Format format;
};
constexpr FormatName kFormats[] = {{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}};

// One collected file that was read and kept; its position in Found::files is the number that
// Match::file holds.
struct TheirFile {
    std::string path;
    std::string name;  // the researcher's N line
};

// What the writers work from. The matcher is held by reference and owns the lines the matches
// point to, so it has to outlive this object and the writing.
struct Found {
    std::string minepath;
    const matching::Matcher& matcher;
    std::vector<Match> matches;
    std::vector<TheirFile> files;
};

// Words the grounds of a match. With two shared place words and another spelling it gives "same
// Soundex code, 2 place words in common"; with one, "1 place word in common"; with none, the part
// after the comma is left out.
std::string reason(const Match& m) {
    std::string text = m.samespelling ? "same spelling" : "same Soundex code";
    if (m.sharedplaces > 0)
        text += ", " + std::to_string(m.sharedplaces) + " place word" + (m.sharedplaces == 1 ? "" : "s") + " in common";
    return text;
}

// What many matches repeat, in the form the output gives it, made once: my
// file's path, each of my lines' code and text, and each of their files'
// path and N line.
struct RepeatedFields {
    std::string minepath;
    std::vector<std::string> minecodes, minetexts;
    std::vector<std::string> paths, names;
};

// Form is the wrapper that sets the output's escaping: Printable for text, JsonString for JSON.
// The vectors are filled in the order of the matcher's lines and of Found::files, so m.mine and
// m.file index them directly.
template <class Form>
RepeatedFields repeatedfields(const Found& f) {
    const auto form = [](std::string_view text) { return std::string((TextBuffer() << Form{text}).text()); };
    RepeatedFields fields{form(f.minepath), {}, {}, {}, {}};
    for (std::size_t i = 0; i < f.matcher.minecount(); ++i) {
        fields.minecodes.push_back(form(f.matcher.mine(i).code));
        fields.minetexts.push_back(form(f.matcher.mine(i).text));
    }
    for (const TheirFile& file : f.files) {
        fields.paths.push_back(form(file.path));
        fields.names.push_back(form(file.name));
    }
    return fields;
}

// Calls row(match, their line) for each match, best first. That order jumps
// about the texts of theirs, kept in the order offered: the text of the row a
// few ahead is asked for, so that it is at hand when its turn comes.
template <class Row>
void eachmatch(const Found& f, Row row) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < f.matches.size(); ++k) {
        // The test keeps the look-ahead inside the list: with 10 matches, rows 0 and 1 ask for
        // rows 8 and 9, and the later rows ask for nothing.
        if (k + kAhead < f.matches.size()) platform::prefetch(f.matcher.theirs(f.matches[k + kAhead]).text.data());
        row(f.matches[k], f.matcher.theirs(f.matches[k]));
    }
}

void writetext(const Found& f, TextBuffer& out) {
    const RepeatedFields shown = repeatedfields<Printable>(f);
    eachmatch(f, [&](const Match& m, const matching::TheirLine& theirs) {
        const DataLine& mine = f.matcher.mine(m);
        const std::string& name = shown.names[m.file];
        // Their text is formatted here, row by row, and not in RepeatedFields, which holds just
        // what comes from my lines or from a file as a whole.
        out << mine.code << ' ' << Printable{mine.surname} << ": " << reason(m) << '\n'
            << "  mine:     " << shown.minetexts[m.mine] << "  (" << shown.minepath << ':' << mine.line << ")\n"
            << "  theirs:   " << Printable{theirs.text} << "  (" << shown.paths[m.file] << ':' << theirs.line
            << ")\n"
            << "  write to: " << (name.empty() ? std::string_view("(no N line)") : name) << "\n\n";
    });
    out << f.matches.size() << (f.matches.size() == 1 ? " match" : " matches") << " in " << f.files.size()
        << (f.files.size() == 1 ? " file" : " files") << " read\n";
}

// A row is put together from prepared pieces that already hold their commas and the final line
// end: start of mine, the match's own three columns, end of mine, start of the file, their line
// number and text, end of the file. A new column must go into the right piece and into the same
// place of the heading.
void writecsv(const Found& f, TextBuffer& out) {
    // The columns that come from my line alone or from their file alone, in
    // CSV form and joined once for all the rows that repeat them.
    const auto joined = [](auto... fields) { return std::string((TextBuffer() << ... << fields).text()); };
    std::vector<std::string> minestarts, mineends, filestarts, fileends;
    for (std::size_t i = 0; i < f.matcher.minecount(); ++i) {
        const DataLine& mine = f.matcher.mine(i);
        minestarts.push_back(joined(CsvField{mine.code}, ','));
        mineends.push_back(joined(',', CsvField{f.minepath}, ',', mine.line, ',', CsvField{mine.text}, ','));
    }
    for (const TheirFile& file : f.files) {
        filestarts.push_back(joined(CsvField{file.path}, ','));
        fileends.push_back(joined(',', CsvField{file.name}, '\n'));
    }
    // The heading is written before the loop, so a run without matches still gives a valid table
    // with no rows.
    out << "code,same_spelling,shared_place_words,interest,my_file,my_line,mine,"
           "their_file,their_line,theirs,their_name\n";
    eachmatch(f, [&](const Match& m, const matching::TheirLine& theirs) {
        out << minestarts[m.mine] << (m.samespelling ? "yes," : "no,") << m.sharedplaces << ',' << m.interest
            << mineends[m.mine] << filestarts[m.file] << theirs.line << ',' << CsvField{theirs.text}
            << fileends[m.file];
    });
}

void writejson(const Found& f, TextBuffer& out) {
    const RepeatedFields shown = repeatedfields<JsonString>(f);
    out << '[';
    // Goes before an object, not after it, so that no comma trails the last one: the first object
    // gets a plain line break and the later ones a comma and a line break.
    const char* separator = "\n";
    eachmatch(f, [&](const Match& m, const matching::TheirLine& theirs) {
        const DataLine& mine = f.matcher.mine(m);
        out << separator << "  {\"code\": " << shown.minecodes[m.mine]
            << ", \"same_spelling\": " << (m.samespelling ? "true" : "false")
            << ", \"shared_place_words\": " << m.sharedplaces << ", \"interest\": " << m.interest
            << ",\n   \"mine\": {\"file\": " << shown.minepath << ", \"line\": " << mine.line
            << ", \"text\": " << shown.minetexts[m.mine] << "},\n   \"theirs\": {\"file\": " << shown.paths[m.file]
            << ", \"line\": " << theirs.line << ", \"text\": " << JsonString{theirs.text}
            << ", \"name\": " << shown.names[m.file] << "}}";
        separator = ",\n";
    });
    // Without matches the bracket closes at once and the output is "[]"; otherwise the last object
    // still needs its line break first.
    out << (f.matches.empty() ? "]\n" : "\n]\n");
}

// Wrong option values end the run before a file is opened. Trouble with my own file ends it too,
// as there is nothing to compare with, while trouble with another file is told and the run goes
// on.
int runmatch(const CommandEntry& entry, const Arguments& args, Streams& io) {
    const std::string command = std::string(kProgramName) + " " + std::string(entry.name);
    const std::string prefix = command + ": ";
    // The rules must be complete before the Matcher is constructed from them further down.
    matching::MatchRules rules;
    rules.undated = args.has("undated");
    if (const auto slack = args.value("slack")) {
        const auto n = parsenumber(*slack, 0, kLargestSlack);
        if (!n) {
            showusageerror(entry, "--slack takes a number of years from 0 to " + std::to_string(kLargestSlack), io.err);
            return platform::kUsageStatus;
        }
        rules.slack = *n;
    }
    Format format = Format::Text;
    if (const auto name = args.value("format")) {
        // Stays null when no name fits, which tells an unknown format from a known one. Names are
        // compared exactly, so "CSV" is refused.
        const FormatName* known = nullptr;
        for (const FormatName& f : kFormats)
            if (f.name == *name) known = &f;
        if (!known) {
            showusageerror(entry, "--format is text, csv or json", io.err);
            return platform::kUsageStatus;
        }
        format = known->format;
    }

    matching::Matcher matcher(rules);
    const std::string& minepath = args.operands[0];
    // My lines go in during this read, before the first line of another file is offered and before
    // a LineFilter is made from the matcher.
    matching::TafelReader minereader([&](DataLine&& line) { matcher.addmine(std::move(line)); });
    // Filled by the read below and kept to recognise my own file if it turns up among the others.
    FileIdentity mine;
    if (const std::string problem = readtafelfile(minepath, minereader, &mine); !problem.empty()) {
        io.err << prefix << printable(minepath) << ": cannot read: " << problem << '\n';
        return kStatusTrouble;
    }
    if (!minereader.summary().usable()) {
        io.err << prefix << printable(minepath) << ": not usable for matching (see " << kProgramName
               << " check)\n";
        return kStatusTrouble;
    }

    std::vector<std::string> problems;
    const std::vector<std::string> paths =
        tafelfiles(std::span<const std::string>(args.operands).subspan(1), problems);
    // Remembers that something could not be read without stopping the run: the matches from the
    // other files are still written, and only the exit status tells.
    bool trouble = !problems.empty();
    for (const std::string& p : problems) io.err << prefix << p << '\n';

    Found found{minepath, matcher, {}, {}};
    Progress progress(io, command, paths.size());
    // The counter moves on inside the progress call, so the files left by `continue` are counted
    // as done as well.
    for (std::size_t i = 0; i < paths.size(); progress.done(++i)) {
        // The number this file will have if it is kept. A dropped file adds nothing to the list,
        // so the next one takes the same number: if the second of three files cannot be read, the
        // first is 0 and the third becomes 1. That is why each early exit below must call
        // dropfile, or the lines already offered would pass for the next file's.
        const std::size_t file = found.files.size();
        // Lines are offered while the file is still being read, before it is known whether the
        // file will be kept.
        matching::TafelReader reader([&](DataLine&& line) { matcher.offer(line, file); },
                                     matching::LineFilter(matcher),
                                     matching::TafelReader::Findings::OnlyRefusal);
        FileIdentity theirs;
        const std::string problem = readtafelfile(paths[i], reader, &theirs);
        // Comes before the look at `problem`, so my own file is passed over silently even when
        // this second read fails. Without a known identity the file is treated as someone else's.
        if (theirs.known && theirs == mine) {  // my own file among the collected ones
            matcher.dropfile(file);
            continue;
        }
        if (!problem.empty()) {
            io.err << prefix << printable(paths[i]) << ": cannot read: " << problem << '\n';
            matcher.dropfile(file);
            trouble = true;
            continue;
        }
        if (reader.refused()) {
            const matching::Finding& why = reader.summary().findings.front();
            io.err << prefix << printable(paths[i]) << (why.line > 0 ? ":" + std::to_string(why.line) : "")
                   << ": " << why.message << "; skipped\n";
            matcher.dropfile(file);
            continue;
        }
        found.files.push_back({paths[i], reader.summary().name});
    }
    // Ranking waits until the last file has been offered or dropped, so the order covers the whole
    // collection.
    found.matches = matcher.ranked();
    TextBuffer out(io.out);
    switch (format) {
        case Format::Text: writetext(found, out); break;
        case Format::Csv: writecsv(found, out); break;
        case Format::Json: writejson(found, out); break;
    }
    out.flush();
    // Trouble outranks the result: a run that found matches but could not read one of the files
    // still returns kStatusTrouble.
    if (trouble) return kStatusTrouble;
    return found.matches.empty() ? kStatusNegative : kStatusSuccess;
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

// The entry is built on the first call and lives until the program ends, so callers may keep the
// reference. It is also the way to runmatch, which has no name outside this source.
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
