/*
 * Turns lines, matches and findings into HTML and wraps the result in the site's page frame. The
 * table writers append to a TextBuffer the caller owns; the caller passes the finished text to
 * page, which adds the title, the navigation and the reply headers. Text that comes from a Tiny
 * Tafel is wrapped in Html on its way out, while the content given to page goes in as it stands.
 * Years of the last 100 years are replaced by "living" in one place for single years and in
 * another for whole data lines, and both ask the same test, recent. The current year is passed in
 * by the caller, so nothing here reads a clock.
 */
#include "web/pages.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "matching/text_decoding.h"
#include "surnames/interest_levels.h"
#include "web/assets.h"
#include "web/html.h"

namespace ttafel::web {

namespace {

using matching::Severity;

// Years this recent may be of people alive today, whom public pages do not date.
constexpr int kLivingYears = 100;

// Only the site's own script and style; no frames, no plug-ins, forms sent
// only here.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

std::string_view severityword(Severity severity) {
    switch (severity) {
        case Severity::Error: return "Problem";
        case Severity::Warning: return "Warning";
        case Severity::Note: return "Note";
    }
    return "Note";
}

// The class in the markup is whatever severityname returns, so renaming a severity there changes
// the class names the stylesheet has to know.
std::string_view severityclass(Severity severity) { return matching::severityname(severity); }

// Sort key for findings: 0 for an error, 1 for a warning, 2 for a note, so an ascending sort puts
// errors first.
int rank(Severity severity) { return severity == Severity::Error ? 0 : severity == Severity::Warning ? 1 : 2; }

// The lines of a file as the reader numbers them: ended by CR LF, LF or CR,
// up to an end-of-file mark.
std::vector<std::string_view> filelines(std::string_view bytes) {
    // Without a mark find returns npos, and the minimum turns that into the full length, so the
    // whole text is kept.
    bytes = bytes.substr(0, std::min(bytes.find('\x1a'), bytes.size()));
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        lines.push_back(bytes.substr(0, end));
        std::size_t next = end;
        // CR LF is one line end, not two: "a\r\n\r\nb" gives "a", "" and "b". A line end at the
        // very end of the text adds no empty line after it.
        if (next < bytes.size()) next += bytes.substr(next, 2) == "\r\n" ? 2 : 1;
        bytes.remove_prefix(next);
    }
    return lines;
}

// A year of 0 or less means no year and is not recent. The bound is inclusive: with 2027 as this
// year, 1927 is recent and 1926 is not. Years later than this year count as recent too.
bool recent(int year, int thisyear) { return year > 0 && year >= thisyear - kLivingYears; }

}  // namespace

// Appends without looking for headers already there, so call it once for a reply; a second call
// would send them twice.
void safetyheaders(service::Reply& reply) {
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
}

// The title is escaped here, in the title element and in the heading, but `content` is markup and
// is copied unchanged. Whoever builds it must have escaped the texts inside.
service::Reply page(int status, std::string_view title, std::string_view content, Privacy privacy) {
    TextBuffer out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
        << Html{title} << " - Tiny Tafel collection</title>\n<link rel=\"stylesheet\" href=\"" << kStylePath
        << "\">\n<script src=\"" << kScriptPath << "\" defer></script>\n</head>\n<body>\n"
        << "<a class=\"skip\" href=\"#main\">Skip to the content</a>\n"
           "<header><span class=\"title\">Tiny Tafel collection</span><nav aria-label=\"Site\">"
           "<a href=\"/\">Search</a><a href=\"/match\">Match my Tiny Tafel</a></nav></header>\n"
           "<main id=\"main\">\n<h1>"
        << Html{title} << "</h1>\n"
        << content << "</main>\n</body>\n</html>\n";
    service::Reply reply{status, "text/html; charset=utf-8", std::string(out.text()), {}, {}};
    safetyheaders(reply);
    // With no-cache a browser may keep a public page but has to ask again before showing it;
    // no-store forbids keeping a copy at all.
    reply.headers.emplace_back("Cache-Control", privacy == Privacy::Private ? "no-store" : "no-cache");
    return reply;
}

// The feed in site.cpp cuts this text by position to build its own time format, so the date must
// stay in the first 10 characters and the time in the 5 after the space.
std::string datetime(collection::Timestamp seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc));
}

int yearof(collection::Timestamp seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    // tm_year counts from 1900, so 127 is 2027.
    return utc.tm_year + 1900;
}

// The test for a recent year comes before the flag is looked up, so "living" carries no flag. The
// level is a position in interestchars.
std::string shownyear(int year, int level, int thisyear) {
    if (year <= 0) return "";
    if (recent(year, thisyear)) return "living";
    const std::string_view flags = surnames::interestchars;
    // Level 0, a negative level and one beyond the known flags give a blank, which the next line
    // leaves out: the year then stands alone.
    const char flag = level > 0 && level < static_cast<int>(flags.size()) ? flags[level] : ' ';
    return std::to_string(year) + (flag == ' ' ? "" : std::string(1, flag));
}

// Changes the text in place and keeps the rest of the line as it is. A line that does not have
// digits in the year columns comes back unchanged.
std::string shownlinetext(std::string_view text, int thisyear) {
    // A data line: the code in columns 1-4, the years in 6-9 and 11-14.
    std::string out(text);
    // The later year goes first: "living" is two characters longer than the four digits it
    // replaces, so changing the year at offset 5 first would push the other one from offset 10 to
    // 12.
    for (const std::size_t at : {std::size_t{10}, std::size_t{5}}) {
        // A line too short for the later year may still hold the earlier one, so go on rather than
        // stop.
        if (out.size() < at + 4) continue;
        const std::string_view digits = std::string_view(out).substr(at, 4);
        // With four digits checked, std::stoi can neither throw nor overflow. A blank year is left
        // alone, and "0000" passes here but is no recent year.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (recent(std::stoi(std::string(digits)), thisyear)) out.replace(at, 4, "living");
    }
    return out;
}

void writeinterestlegend(TextBuffer& out) {
    out << "<p class=\"note\">After a year, the submitter's interest in that end of the line: <code>*</code> "
           "most, <code>:</code> some, <code>.</code> a little. Years of the last 100 years show as "
           "\"living\".</p>\n";
}

// With `withsubmitter` false the id and name of the rows are not read and may be empty. Each row
// refers to its data line, which must outlive this call.
void writelinetable(TextBuffer& out, std::span<const LineRow> rows, int thisyear, bool withsubmitter) {
    out << "<div class=\"table\"><table>\n<thead><tr><th scope=\"col\">Surname</th><th scope=\"col\">Soundex code</th>"
           "<th scope=\"col\">Years</th><th scope=\"col\">Places</th>";
    if (withsubmitter) out << "<th scope=\"col\">Submitted by</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (const LineRow& row : rows) {
        const matching::DataLine& l = row.line;
        const std::string early = shownyear(l.earliest, l.earlylevel, thisyear);
        const std::string late = shownyear(l.latest, l.latelevel, thisyear);
        out << "<tr><td>" << Html{l.surname} << "</td><td>" << Html{l.code} << "</td><td>" << Html{early};
        // Two ends with the same year and flag are written once, as "1793*". Two different years
        // that both show as "living" are still written as a range, since the numbers behind them
        // differ.
        if (!late.empty() && (late != early || l.earliest != l.latest)) out << " &ndash; " << Html{late};
        out << "</td><td>" << Html{l.earlyplace};
        // The second place is left out when it repeats the first.
        if (!l.lateplace.empty() && l.lateplace != l.earlyplace) out << " / " << Html{l.lateplace};
        out << "</td>";
        if (withsubmitter) {
            out << "<td><a href=\"/s/" << Html{urlencode(row.id)} << "\">"
                << Html{row.name.empty() ? std::string_view("(no name)") : row.name} << "</a></td>";
        }
        out << "</tr>\n";
    }
    out << "</tbody></table></div>\n";
}

// The rows are read before the first tag is written, so on failure `out` is as it was and the
// caller can add a message or drop the page.
std::optional<collection::StoreError> writematchtable(TextBuffer& out, const service::RankedMatches& matches,
                                                     std::size_t first, std::size_t count, int thisyear) {
    const collection::StoreResult<service::MatchRows> read = matches.rows(first, count);
    if (const auto* error = std::get_if<collection::StoreError>(&read)) return *error;
    const std::vector<matching::MatchRow>& rows = std::get<service::MatchRows>(read).rows;
    const std::vector<matching::MatchSource> sources = matches.sources();
    out << "<div class=\"table\"><table class=\"matches\">\n<thead><tr><th scope=\"col\">Code</th>"
           "<th scope=\"col\">Same spelling</th><th scope=\"col\">Shared place words</th>"
           "<th scope=\"col\">Interest</th><th scope=\"col\">My line</th><th scope=\"col\">Mine</th>"
           "<th scope=\"col\">Their submission</th><th scope=\"col\">Their line</th><th scope=\"col\">Theirs</th>"
           "<th scope=\"col\">Their name</th></tr></thead>\n<tbody>\n";
    for (const matching::MatchRow& row : rows) {
        // A match row carries positions, not texts: `mine` is looked up in the matcher, `source`
        // in the list of sources taken above.
        const matching::DataLine& mine = matches.matcher->mine(row.mine);
        const matching::MatchSource& source = sources[row.source];
        // My own line is shown with its years in full, because the one who sent it is looking at
        // it; their line goes through shownlinetext first.
        out << "<tr><td>" << Html{mine.code} << "</td><td>" << (row.score.samespelling ? "yes" : "no") << "</td><td>"
            << row.score.sharedplaces << "</td><td>" << row.score.interest << "</td><td>" << mine.line
            << "</td><td class=\"line\">" << Html{mine.text} << "</td><td><a href=\"/s/" << Html{urlencode(source.where)}
            << "\">" << Html{source.where} << "</a></td><td>" << row.theirline << "</td><td class=\"line\">"
            << Html{shownlinetext(row.theirtext, thisyear)} << "</td><td>" << Html{source.name} << "</td></tr>\n";
    }
    out << "</tbody></table></div>\n";
    return std::nullopt;
}

// `bytes` must be the text `summary` was made from, because findings are tied to it by line number
// alone. The summary must stay in place during the call: the lists below hold pointers to its
// findings.
void writefindings(TextBuffer& out, std::string_view bytes, const matching::TafelSummary& summary) {
    std::vector<const matching::Finding*> ordered;
    for (const matching::Finding& f : summary.findings) ordered.push_back(&f);
    // Stable, so that findings of one severity keep the order in which the reader reported them.
    std::stable_sort(ordered.begin(), ordered.end(), [](const matching::Finding* a, const matching::Finding* b) {
        return rank(a->severity) < rank(b->severity);
    });
    std::map<int, std::vector<const matching::Finding*>> byline;
    for (const matching::Finding* f : ordered) byline[f->line].push_back(f);

    out << "<section aria-labelledby=\"findings-title\"><h2 id=\"findings-title\">What the check found</h2>\n";
    if (summary.usable()) {
        out << "<p class=\"notice\">This Tiny Tafel can be matched: " << summary.datalines
            << (summary.datalines == 1 ? " line" : " lines") << " with a surname and a Soundex code.</p>\n";
    } else {
        out << "<p class=\"alarm\">This Tiny Tafel cannot be matched yet: the problems below say why.</p>\n";
    }
    out << "<p>A <span class=\"error\">problem</span> keeps a line, or the whole file, from being matched; a "
           "<span class=\"warning\">warning</span> is read but departs from the published form; a note says how the "
           "file was read.</p>\n";
    if (ordered.empty()) {
        out << "<p>Nothing to report: every line is in the published form.</p>\n";
    } else {
        out << "<ul class=\"findings\">\n";
        for (const matching::Finding* f : ordered) {
            out << "<li class=\"" << severityclass(f->severity) << "\">" << severityword(f->severity) << ", ";
            if (f->line == 0) {
                out << "the whole file";
            } else {
                // Leads to the table row with the same number, whose id is written further down.
                out << "<a href=\"#line-" << f->line << "\">line " << f->line << "</a>";
            }
            out << ": " << Html{f->message} << "</li>\n";
        }
        if (summary.unshown > 0) out << "<li>and " << summary.unshown << " more, not shown</li>\n";
        out << "</ul>\n";
    }
    out << "<h2>Your Tiny Tafel, line by line</h2>\n<div class=\"table\"><table class=\"tafel\">\n<thead><tr>"
           "<th scope=\"col\">Line</th><th scope=\"col\">Text</th><th scope=\"col\">Found</th></tr></thead>\n<tbody>\n";
    // This split has to number lines as the reader does; a difference would put findings beside
    // the wrong text and send the links above astray.
    const std::vector<std::string_view> lines = filelines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        // Decoded with the character set the reader settled on, and escaped after that, so the
        // characters escaped are the ones the page shows.
        out << "<tr id=\"line-" << number << "\"><th scope=\"row\">" << number << "</th><td class=\"line\">"
            << Html{matching::toutf8(lines[i], summary.charset)} << "</td><td>";
        if (const auto found = byline.find(number); found != byline.end()) {
            for (const matching::Finding* f : found->second)
                out << "<span class=\"" << severityclass(f->severity) << "\">" << severityword(f->severity) << ": "
                    << Html{f->message} << "</span><br>";
        }
        out << "</td></tr>\n";
    }
    out << "</tbody></table></div>\n</section>\n";
}

}  // namespace ttafel::web
