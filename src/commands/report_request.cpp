/*
 * Checks the options of a report into a ReportRequest, and reads header lines from a file.
 * readreportoptions gives a UsageError for a wrong value and only notes the header file's name.
 * readheaderfile is the later step: it splits that file into lines and hands each to
 * takeheaderline, which checks it and fills a header field. Which fields are filled is remembered
 * from line to line, so a repeated tag goes on to its next field.
 */
#include "commands/report_request.h"

#include <chrono>
#include <optional>

#include "forms/field_editor.h"
#include "platform/input_stream.h"
#include "platform/text.h"
#include "tinytafel/record_writer.h"

namespace ttafel::commands {

namespace {

// Years a W line can show in its four columns.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9998;

constexpr int kSurnameOrder = 1;
constexpr int kSoundexOrder = 2;
// Longer lines are no header lines of a Tiny Tafel: reading stops there.
constexpr std::size_t kLongestHeaderLine = tinytafel::kLineWidth;

// The option's number, `given` when it is not given; the first problem met is kept.
std::optional<int> number(const Arguments& args, std::string_view name, int smallest, int largest,
                          int given, std::string& problem) {
    const auto text = args.value(name);
    if (!text) return given;
    const auto n = parsenumber(*text, smallest, largest);
    // A bad number gives an empty result and leaves problem non-empty, so callers must look at
    // problem before they use any result.
    if (!n && problem.empty())
        problem = "--" + std::string(name) + " takes a number from " + std::to_string(smallest) + " to " +
                  std::to_string(largest) + ", not " + std::string(*text);
    return n;
}

// Month and day go to makedate as one number: 5 March is 305.
std::string dateof(std::chrono::year_month_day day) {
    return makedate(static_cast<int>(day.year()),
                    static_cast<int>(static_cast<unsigned>(day.month())) * 100 +
                        static_cast<int>(static_cast<unsigned>(day.day())));
}

// ok() turns away days the calendar lacks, such as 30 February, which pass the separate checks of
// month and day.
bool writable(std::chrono::year_month_day day) {
    const int year = static_cast<int>(day.year());
    return day.ok() && year >= kFirstYear && year <= kLastYear;
}

// YYYY-MM-DD as the W line writes it; empty when it is no day.
std::string parsedate(std::string_view text) {
    // With the length and both hyphens checked first, the fixed positions below are sure to exist;
    // 2024-3-5 is refused here.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return {};
    const auto year = parsenumber(text.substr(0, 4), kFirstYear, kLastYear);
    const auto month = parsenumber(text.substr(5, 2), 1, 12);
    const auto day = parsenumber(text.substr(8, 2), 1, 31);
    if (!year || !month || !day) return {};
    const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                          std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    return writable(ymd) ? dateof(ymd) : std::string();
}

// The day (UTC) of a count of seconds since 1970; empty when it is none.
std::string epochdate(std::string_view seconds) {
    long long value = 0;
    for (char c : seconds) {
        // The size is tested before the next digit is added, so value stays near ten times this
        // bound at most and cannot overflow. Signs and blanks are refused as well.
        if (c < '0' || c > '9' || value > 1'000'000'000'000LL) return {};
        value = value * 10 + (c - '0');
    }
    // An empty text passes the loop untouched and would otherwise be dated 1 January 1970.
    if (seconds.empty()) return {};
    // Rounds down to whole days: 86399 is still 1 January 1970, 86400 is the 2nd.
    const std::chrono::sys_days day =
        std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(value)));
    const std::chrono::year_month_day ymd{day};
    return writable(ymd) ? dateof(ymd) : std::string();
}

}  // namespace

std::variant<ReportRequest, UsageError> readreportoptions(const Arguments& args,
                                                          const platform::Environment& environment) {
    ReportRequest r;
    std::string problem;
    if (const auto base = args.value("base")) {
        // Clearing bit 0x20 makes a small letter a capital: b (0x62) becomes B (0x42). A text of
        // any other length than one gives 0, which the range test refuses.
        const char letter = base->size() == 1 ? static_cast<char>((*base)[0] & ~0x20) : 0;
        if (letter < 'A' || letter > 'C') return UsageError{"--base takes A, B or C, not " + std::string(*base)};
        // Counts on the bases being numbered in a row: A is kFullFile, C is two more.
        r.base = database::base::kFullFile + (letter - 'A');
    }
    const auto maxsurnames = number(args, "max", 1, kLargestCount, r.limits.maxsurnames, problem);
    const auto minlevel = number(args, "min-level", 0, kHighestLevel, r.limits.minlevel, problem);
    const auto mingroup = number(args, "min-group", 1, kLargestCount, r.limits.mingroup, problem);
    const auto reportlevel = number(args, "report-level", 0, kHighestLevel, r.answers.minlevel, problem);
    const auto reportgroup = number(args, "report-group", 1, kLargestCount, r.answers.mingroup, problem);
    // Must stay ahead of the lines below, which take the numbers out of their optionals unchecked.
    if (!problem.empty()) return UsageError{problem};
    r.limits = {*maxsurnames, *minlevel, *mingroup};
    r.answers.minlevel = *reportlevel;
    r.answers.mingroup = *reportgroup;
    if (const auto order = args.value("order")) {
        if (*order == "surname") {
            r.answers.sequence = kSurnameOrder;
        } else if (*order == "soundex") {
            r.answers.sequence = kSoundexOrder;
        } else {
            return UsageError{"--order takes surname or soundex, not " + std::string(*order)};
        }
    }
    // --date wins, and the variable is then not looked at; an empty variable counts as unset. With
    // neither, the day is left for reportday to take from the clock.
    if (const auto date = args.value("date")) {
        r.today = parsedate(*date);
        if (r.today.empty()) return UsageError{"--date takes a day as YYYY-MM-DD, not " + std::string(*date)};
    } else if (const auto epoch = environment.value("SOURCE_DATE_EPOCH"); epoch && !epoch->empty()) {
        r.today = epochdate(*epoch);
        if (r.today.empty())
            return UsageError{"SOURCE_DATE_EPOCH is no count of seconds since 1970 that a W line can date: " +
                              std::string(*epoch)};
    }
    if (const auto header = args.value("header")) {
        if (header->empty()) return UsageError{"--header needs a file name"};
        r.headerfile = *header;
    }
    if (const auto output = args.value("output")) {
        if (output->empty()) return UsageError{"-o needs a file name"};
        if (*output != kStandardOutput) r.output = *output;
    }
    return r;
}

namespace {

// One header line: false with `problem` set when it is none ttafel writes.
bool takeheaderline(std::string_view line, settings::HeaderInfo& header, bool (&filled)[std::size(tinytafel::kHeaderLines)],
                    std::string& problem) {
    // line must not be empty; readheaderfile passes over blank lines before calling this.
    const char tag = static_cast<char>(line[0] >= 'a' && line[0] <= 'z' ? line[0] - ('a' - 'A') : line[0]);
    // A tag standing alone is accepted: its value is empty, and it still uses up a field.
    if (line.size() > 1 && line[1] != ' ') {
        problem = "not a header line (a tag N, A, T, S, B or R, a blank and the value)";
        return false;
    }
    std::string_view value = line.size() > 2 ? line.substr(2) : std::string_view();
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    // A fresh header, used only to learn each field's width from its size.
    const settings::HeaderInfo blank;
    bool known = false;
    for (std::size_t i = 0; i < std::size(tinytafel::kHeaderLines); ++i) {
        const tinytafel::HeaderLine& h = tinytafel::kHeaderLines[i];
        if (h.tag != tag) continue;
        known = true;
        // Several entries may share a tag; the line goes to the first one still free. When none is
        // free, known tells a line too many from an unknown tag.
        if (filled[i]) continue;
        const std::size_t width = (blank.*h.field).size();
        if (value.size() > width) {
            problem = std::string("the ") + tag + " line's text is longer than its " + std::to_string(width) +
                      " characters";
            return false;
        }
        const bool numeric = h.field == &settings::HeaderInfo::PHONE;
        for (char c : value) {
            // Through unsigned char, so bytes from 128 up do not turn negative and pass for
            // control characters.
            const int code = static_cast<unsigned char>(c);
            if (numeric ? !forms::numericcharacter(code) : code < ' ') {
                problem = numeric ? "a T line holds only digits, blanks and ( ) * + , - . / :"
                                  : std::string("the ") + tag + " line holds a control character";
                return false;
            }
        }
        // Reached only after every check, so a refused line leaves the header as it was.
        header.*h.field = fitted(value, width);
        filled[i] = true;
        return true;
    }
    problem = known ? std::string("one ") + tag + " line too many"
                    : "not a header line (a tag N, A, T, S, B or R, a blank and the value)";
    return false;
}

}  // namespace

std::string readheaderfile(platform::FileSystem& files, const std::string& path, settings::HeaderInfo& header) {
    platform::InputStream in(files.openinput(path));
    if (!in.problem().empty()) return path + ": cannot read: " + in.problem();
    bool filled[std::size(tinytafel::kHeaderLines)] = {};
    std::string line;
    int lineno = 1;
    // Lines end in CR LF, LF or CR; blank lines are passed over, and so is
    // the carriage return that starts a report written to a file.
    if (in.peek() == '\r') {
        // A lone carriage return is dropped without counting a line. One followed by a line feed
        // is put back, so the loop takes the pair as an ordinary line end.
        in.get();
        if (in.peek() == '\n') in.unget();
    }
    // The end of the file also ends a line, so a last line without a line end is still taken.
    for (int c = in.get();; c = in.get()) {
        const bool ended = c == '\n' || c == '\r' || c == std::char_traits<char>::eof();
        if (!ended) {
            // Tested before the character is added, so a file without line ends is given up early
            // instead of being gathered whole.
            if (line.size() >= kLongestHeaderLine)
                return path + ":" + std::to_string(lineno) + ": line longer than " +
                       std::to_string(kLongestHeaderLine) + " characters";
            line += static_cast<char>(c);
            continue;
        }
        if (!line.empty()) {
            const char tag = line[0];
            // Nothing after this line is read, so a whole report can serve as the header file.
            if (tag == 'F' || tag == 'Z' || tag == 'f' || tag == 'z') break;  // the header is over
            std::string problem;
            if (!takeheaderline(line, header, filled, problem))
                return path + ":" + std::to_string(lineno) + ": " + problem;
            line.clear();
        }
        if (c == std::char_traits<char>::eof()) break;
        // Takes the second half of CR LF, so the pair counts as one line in the messages.
        if (c == '\r' && in.peek() == '\n') in.get();
        ++lineno;
    }
    // A read that fails looks like the end of the file to the loop, so it is told apart here. The
    // header may be partly filled by then.
    if (!in.problem().empty()) return path + ": cannot read: " + in.problem();
    return {};
}

}  // namespace ttafel::commands
