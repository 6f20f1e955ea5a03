/*
 * Answers the service's HTTP requests without touching a socket. handle picks a route by path and
 * method and runs its member function, which checks parameters, reads the Tiny Tafel in the body
 * where there is one, asks the store and writes the result into a Reply. Helpers that can refuse
 * return an optional Reply, which the caller passes on at once; an empty one means carry on. The
 * requests share the store, the limiter of writes and the slots that bound how many matches are
 * computed at once.
 */
#include "service/api.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "collection/submission.h"
#include "collection/tokens.h"
#include "matching/match_writers.h"
#include "matching/matcher.h"
#include "platform/clock.h"
#include "platform/text_forms.h"
#include "service/ranked_matches.h"

namespace ttafel::service {

namespace {

using collection::StoreError;
using collection::StoreResult;
using matching::DataLine;

// Used for errors too, also when the client asked for CSV.
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kCsv = "text/csv; charset=utf-8";
// The upper bound of ?slack, refused with a 400 above it.
constexpr int kLargestSlack = 1000;
// The page size when ?limit is not given.
constexpr int kDefaultPage = 100;
// The bytes a stored line takes in an answer, about: its fields and names.
constexpr std::size_t kBytesPerLine = 320;
// How a match answer names the Tiny Tafel of the request.
constexpr std::string_view kRequestTafel = "request";

// The next part of a path, between slashes; empty at its end.
std::string_view nextpart(std::string_view& path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    // The last part has no slash after it, so the end is held to the path's size. From
    // "/api/check" the first call takes "api" and leaves "/check"; the next call skips that slash.
    const std::size_t end = std::min(path.find('/'), path.size());
    const std::string_view part = path.substr(0, end);
    path.remove_prefix(end);
    return part;
}

// "{id}" in a route's pattern stands for any one part of a path.
constexpr std::string_view kAnyPart = "{id}";

// Whether the path fits the pattern, part by part, and the part that stood for {id}.
bool fits(std::string_view pattern, std::string_view path, std::string_view& id) {
    // Slashes at the end or in a row make no difference, since nextpart skips them. The path
    // "/api/submissions/x/matches" does not fit "/api/submissions/{id}": the pattern runs out
    // while "matches" is still left.
    for (;;) {
        const std::string_view wanted = nextpart(pattern), part = nextpart(path);
        if (wanted.empty() || part.empty()) return wanted.empty() && part.empty();
        if (wanted == kAnyPart) {
            // Set as soon as it is met, even if a later part then fails to fit, so the id counts
            // only when the result is true. It is a view into the path.
            id = part;
        } else if (wanted != part) {
            return false;
        }
    }
}

// Takes the text out of the buffer, so the caller must have finished writing to it.
Reply jsonreply(int status, TextBuffer& out) { return {status, std::string(kJson), out.take(), {}, {}}; }

// "2027-01-03T06:12:00Z"
std::string isotime(collection::Timestamp seconds) { return platform::utctime(seconds, "%Y-%m-%dT%H:%M:%SZ"); }

// A year of 0 or less means that none is known, and JSON says so with null rather than a number a
// client might take for a year.
void writeyear(TextBuffer& out, int year) {
    if (year > 0) {
        out << year;
    } else {
        out << "null";
    }
}

// The fields of a data line (a DataLine or a LineView), without the braces around them.
template <class Line>
void writelinefields(TextBuffer& out, const Line& line) {
    out << "\"line\": " << line.line << ", \"text\": " << JsonString{line.text} << ", \"code\": " << JsonString{line.code}
        << ", \"surname\": " << JsonString{line.surname} << ", \"earliest\": ";
    writeyear(out, line.earliest);
    out << ", \"latest\": ";
    writeyear(out, line.latest);
    out << ", \"earliest_place\": " << JsonString{line.earlyplace} << ", \"latest_place\": " << JsonString{line.lateplace};
}

// "usable": ..., "lines": ..., "findings": [...], "findings_not_shown": ...
// The submissions the rows show, which the rows then number in order: the
// writers prepare each source they are given, and a page of matches shows
// a few of the thousands a match may find.
std::vector<matching::MatchSource> pagesources(const RankedMatches& result, std::vector<matching::MatchRow>& rows) {
    std::vector<matching::MatchSource> sources;
    std::unordered_map<std::uint32_t, std::uint32_t> numbers;
    for (matching::MatchRow& row : rows) {
        // emplace keeps the number a source already has, so rows from sources 7, 3, 7 become 0, 1,
        // 0 and the list holds source 7, then 3. The size is read before the push, which makes it
        // the new entry's index.
        const auto [at, added] = numbers.emplace(row.source, static_cast<std::uint32_t>(sources.size()));
        if (added) {
            const collection::SubmissionInfo& s = *result.candidates.submissions[row.source];
            sources.push_back({s.id, s.name});
        }
        // From here the row's number is an index into the returned list and no longer into the
        // candidates' submissions. A second call with the same rows would look up the wrong
        // submissions.
        row.source = at->second;
    }
    return sources;
}

// Writes members without the braces around them, so that callers can put others before them, such
// as an id or an error. The caller opens and closes the object.
void writefindings(TextBuffer& out, const matching::TafelSummary& summary) {
    out << "\"usable\": " << (summary.usable() ? "true" : "false") << ", \"lines\": " << summary.datalines
        << ", \"findings\": [";
    const char* separator = "";
    for (const matching::Finding& f : summary.findings) {
        out << separator << "{\"line\": " << f.line << ", \"severity\": " << JsonString{matching::severityname(f.severity)}
            << ", \"message\": " << JsonString{f.message} << '}';
        separator = ", ";
    }
    out << "], \"findings_not_shown\": " << summary.unshown;
}

// Sends the findings along with the error, so the client learns which lines to correct. Callers
// test overlimit first, so a Tiny Tafel that is too large gets a 413 instead.
Reply unusable(const matching::TafelSummary& summary) {
    TextBuffer out;
    out << "{\"error\": \"the Tiny Tafel is not usable for matching\", ";
    writefindings(out, summary);
    out << "}\n";
    return jsonreply(422, out);
}

// The client gets a fixed sentence; the store's own message goes into the reply's problem, which
// is meant for the log. NotFound returns early without one, as a wrong id is no failure of the
// service.
Reply storeerror(const StoreError& error) {
    Reply reply;
    switch (error.kind) {
        case StoreError::Kind::NotFound: return errorreply(404, "there is no submission with this id");
        case StoreError::Kind::Unavailable:
            reply = errorreply(503, "the collection's database cannot be reached; try again later");
            reply.headers.emplace_back("Retry-After", "5");
            break;
        case StoreError::Kind::Failed:
            reply = errorreply(500, "the collection's database failed to answer");
            break;
    }
    reply.problem = error.message;
    return reply;
}

// A whole-number query parameter between the bounds, or the fallback when
// it is not given; a 400 when it is given otherwise.
std::optional<Reply> readnumber(const Request& request, std::string_view name, int smallest, int largest, int& value) {
    const auto given = request.param(name);
    if (!given) return std::nullopt;
    int n = 0;
    // Nine digits are at most 999,999,999, so the sum below cannot overflow an int. An empty
    // value, a sign or a blank is refused, while "007" reads as 7.
    bool digits = !given->empty() && given->size() <= 9;
    for (char c : *given) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) n = n * 10 + (c - '0');
    }
    if (!digits || n < smallest || n > largest)
        return errorreply(400, "?" + std::string(name) + " takes a number from " + std::to_string(smallest) + " to " +
                                   std::to_string(largest));
    // Written only on success: when the parameter is missing or bad, the caller's variable keeps
    // the default it came with.
    value = n;
    return std::nullopt;
}

// What a list request may choose about its answer; the values here hold for parameters that are
// not given.
struct Page {
    int limit = kDefaultPage;
    int offset = 0;
    bool csv = false;
};

// Used for matches and for line searches, so both take the same parameters. The first bad one ends
// the reading, and its 400 is what the client sees.
std::optional<Reply> readpage(const Request& request, int largest, Page& page) {
    if (auto bad = readnumber(request, "limit", 1, largest, page.limit)) return bad;
    if (auto bad = readnumber(request, "offset", 0, 1'000'000'000, page.offset)) return bad;
    if (const auto format = request.param("format")) {
        if (*format != "json" && *format != "csv") return errorreply(400, "?format is json or csv");
        page.csv = *format == "csv";
    }
    return std::nullopt;
}

// "S,B,R": which of the header lines that may be public are.
std::optional<Reply> readpublic(const Request& request, std::string& shown) {
    const auto given = request.param("public");
    if (!given) return std::nullopt;
    for (char c : *given) {
        // Small letters are accepted, but just the compared copy is made a capital: with "s,b" the
        // caller gets "s,b" as it was sent.
        const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (c != ',' && collection::kMayBePublic.find(letter) == std::string_view::npos)
            return errorreply(400, "?public takes the letters S, B and R, as public=S,B,R");
    }
    shown = *given;
    return std::nullopt;
}

// The token of "Authorization: Bearer TOKEN", or nothing.
std::optional<std::string_view> bearer(std::string_view authorization) {
    constexpr std::string_view kScheme = "bearer ";
    // There must be at least one character after the scheme and its blank.
    if (authorization.size() <= kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = authorization[i];
        // The scheme is compared without regard to case, so "BEARER abc" works as well; the token
        // itself keeps its case.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return std::nullopt;
    }
    // Blanks around the token are dropped, and if nothing else is left the header counts as having
    // no token. The result is a view into the header's text, so it lasts no longer than the
    // request.
    std::string_view token = authorization.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token.empty()) return std::nullopt;
    return token;
}

}  // namespace

std::optional<std::string_view> Request::param(std::string_view name) const {
    std::optional<std::string_view> last;
    // The pair is bound by reference because the result is a view of its value; a copy would be
    // gone when the loop moves on. With "limit=5&limit=20" the answer is "20".
    for (const auto& [given, value] : query)
        if (given == name) last = value;
    return last;
}

Reply errorreply(int status, std::string_view message) {
    TextBuffer out;
    out << "{\"error\": " << JsonString{message} << "}\n";
    return jsonreply(status, out);
}

// One row of the routing table. The member functions share one signature so that a single pointer
// type fits them; those whose pattern has no {id} get an empty id.
struct Api::Route {
    std::string_view method;
    std::string_view pattern;
    Reply (Api::*run)(const Request& request, std::string_view id);
};

// A path may stand in several rows with different methods, and handle gathers those methods for a
// 405. A new route needs its row here and a private member function of this signature.
const Api::Route Api::kRoutes[] = {
    {"GET", "/healthz", &Api::health},
    {"POST", "/api/check", &Api::check},
    {"POST", "/api/submissions", &Api::submit},
    {"GET", "/api/submissions/{id}", &Api::show},
    {"PUT", "/api/submissions/{id}", &Api::replace},
    {"DELETE", "/api/submissions/{id}", &Api::remove},
    {"GET", "/api/submissions/{id}/matches", &Api::storedmatches},
    {"POST", "/api/match", &Api::match},
    {"GET", "/api/lines", &Api::lines},
};

// The number of slots is held between 1 and the semaphore's maximum: with 0 the first match would
// wait forever, and more than the maximum breaks the semaphore's precondition.
Api::Api(collection::Store& store, const Limits& limits)
    : store_(store),
      limits_(limits),
      writes_(limits.writesperminute),
      matchslots_(std::clamp(limits.matchesatonce, 1, kMostMatchesAtOnce)) {}

// Blocks the calling thread until a slot is free. The returned object gives it back when it is
// destroyed, so callers must keep it in a named variable for as long as the work lasts.
Api::MatchSlot Api::matchslot() {
    matchslots_.acquire();
    return MatchSlot(matchslots_);
}

Reply Api::handle(const Request& request) {
    std::string allowed;
    for (const Route& route : kRoutes) {
        // Fresh for each route, because fits may set it and still fail.
        std::string_view id;
        if (!fits(route.pattern, request.path, id)) continue;
        if (route.method == request.method) return (this->*route.run)(request, id);
        // Reached when the path fits but the method does not. PATCH on "/api/submissions/x"
        // collects "GET, PUT, DELETE", which goes into both the 405's message and its Allow
        // header.
        allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
    }
    if (allowed.empty()) return errorreply(404, "there is nothing at this path");
    Reply reply = errorreply(405, "this path takes " + allowed);
    reply.headers.emplace_back("Allow", allowed);
    return reply;
}

Reply Api::health(const Request&, std::string_view) { return {200, std::string(kJson), "{\"status\": \"ok\"}\n", {}, {}}; }

Reply Api::check(const Request& request, std::string_view) {
    // The lines are dropped as they are read: the check needs just the summary, and nothing is
    // stored. An unusable Tiny Tafel still gets a 200 here, with "usable": false, since the
    // findings are the answer asked for.
    matching::TafelReader reader([](DataLine&&) {});
    reader.feed(request.body);
    reader.finish();
    if (auto refused = overlimit(reader.summary())) return *refused;
    TextBuffer out;
    out << '{';
    writefindings(out, reader.summary());
    out << "}\n";
    return jsonreply(200, out);
}

// The ?public letters are checked before the limiter is asked, so a mistake there does not count
// as a write. The body is read after it, so a throttled client costs no parsing.
Reply Api::submit(const Request& request, std::string_view) {
    std::string shown;
    if (auto bad = readpublic(request, shown)) return *bad;
    if (auto refused = throttled(request)) return *refused;
    const collection::ReadSubmission read = collection::readsubmission(request.body, shown);
    if (auto refused = overlimit(read.summary)) return *refused;
    if (!read.summary.usable()) return unusable(read.summary);
    // The store receives the hash, while the token itself goes into this answer. The client has to
    // keep it to replace or remove the submission later, as it cannot be had back from the hash.
    const std::string token = collection::newtoken();
    const StoreResult<collection::SubmissionInfo> added = store_.add(read.submission, collection::hashtoken(token));
    if (const auto* error = std::get_if<StoreError>(&added)) return storeerror(*error);
    const collection::SubmissionInfo& info = std::get<collection::SubmissionInfo>(added);
    TextBuffer out;
    out << "{\"id\": " << JsonString{info.id} << ", \"token\": " << JsonString{token} << ", ";
    writefindings(out, read.summary);
    out << "}\n";
    Reply reply = jsonreply(201, out);
    reply.headers.emplace_back("Location", "/api/submissions/" + info.id);
    return reply;
}

// Needs no token: it asks the store for public access.
Reply Api::show(const Request&, std::string_view id) {
    const StoreResult<collection::Submission> found = store_.find(id, collection::Access::Public);
    if (const auto* error = std::get_if<StoreError>(&found)) return storeerror(*error);
    const collection::Submission& s = std::get<collection::Submission>(found);
    TextBuffer out;
    out << "{\"id\": " << JsonString{s.info.id} << ", \"name\": " << JsonString{s.info.name}
        << ", \"submitted\": " << JsonString{isotime(s.info.submitted)}
        << ", \"replaced\": " << JsonString{isotime(s.info.replaced)} << ", \"header\": [";
    const char* separator = "";
    for (const collection::HeaderLine& h : s.header) {
        // Header lines that are not to be shown are left out here, so their text does not reach
        // the answer. The separator changes after a line is written, not after one is skipped,
        // which keeps the commas right.
        if (!h.shown) continue;
        out << separator << "{\"type\": " << JsonString{std::string_view(&h.type, 1)} << ", \"text\": " << JsonString{h.text}
            << '}';
        separator = ", ";
    }
    out << "], \"lines\": [";
    separator = "";
    for (const DataLine& line : s.lines) {
        out << separator << '{';
        writelinefields(out, line);
        out << '}';
        separator = ", ";
    }
    out << "]}\n";
    return jsonreply(200, out);
}

// The limiter comes before the token check, so attempts with a wrong token are slowed down too.
// The token check comes before the body is parsed and before the store is changed.
Reply Api::replace(const Request& request, std::string_view id) {
    if (auto refused = throttled(request)) return *refused;
    if (auto refused = unauthorised(request, id)) return *refused;
    std::string shown;
    if (auto bad = readpublic(request, shown)) return *bad;
    const collection::ReadSubmission read = collection::readsubmission(request.body, shown);
    if (auto refused = overlimit(read.summary)) return *refused;
    if (!read.summary.usable()) return unusable(read.summary);
    const StoreResult<collection::SubmissionInfo> replaced = store_.replace(id, read.submission);
    if (const auto* error = std::get_if<StoreError>(&replaced)) return storeerror(*error);
    TextBuffer out;
    out << "{\"id\": " << JsonString{std::get<collection::SubmissionInfo>(replaced).id} << ", ";
    writefindings(out, read.summary);
    out << "}\n";
    return jsonreply(200, out);
}

// Takes the same two checks in the same order as replace. A removal answers 204, which has no
// body.
Reply Api::remove(const Request& request, std::string_view id) {
    if (auto refused = throttled(request)) return *refused;
    if (auto refused = unauthorised(request, id)) return *refused;
    const StoreResult<collection::Done> removed = store_.remove(id);
    if (const auto* error = std::get_if<StoreError>(&removed)) return storeerror(*error);
    return {204, std::string(kJson), "", {}, {}};
}

Reply Api::match(const Request& request, std::string_view) {
    std::vector<DataLine> mine;
    // Unlike in check, the data lines are kept, since they are one side of the match. They are
    // collected while the body is read, so the limit is tested afterwards, before the matching
    // starts.
    matching::TafelReader reader([&](DataLine&& line) { mine.push_back(std::move(line)); });
    reader.feed(request.body);
    reader.finish();
    if (auto refused = overlimit(reader.summary())) return *refused;
    if (!reader.summary().usable()) return unusable(reader.summary());
    return matchreply(request, std::move(mine), kRequestTafel, "");
}

// Matches a stored submission against the collection. The id is passed twice: as the name for its
// side of the answer, and as the submission to leave out, which would otherwise match itself.
Reply Api::storedmatches(const Request& request, std::string_view id) {
    StoreResult<collection::Submission> found = store_.find(id, collection::Access::Public);
    if (const auto* error = std::get_if<StoreError>(&found)) return storeerror(*error);
    return matchreply(request, std::move(std::get<collection::Submission>(found).lines), id, id);
}

// The common end of match and storedmatches. The parameters are read before a slot is taken, so a
// bad request gets its 400 without waiting for other matches.
Reply Api::matchreply(const Request& request, std::vector<DataLine> mine, std::string_view minewhere,
                      std::string_view excluded) {
    matching::MatchRules rules;
    if (auto bad = readnumber(request, "slack", 0, kLargestSlack, rules.slack)) return *bad;
    if (const auto undated = request.param("undated")) {
        if (*undated != "0" && *undated != "1") return errorreply(400, "?undated is 1 or 0");
        rules.undated = *undated == "1";
    }
    Page page;
    if (auto bad = readpage(request, limits_.pagelimit, page)) return *bad;

    // A match holds its candidates and their matches until it is written:
    // a few at a time keep the service's memory bounded however many come.
    const MatchSlot slot = matchslot();
    StoreResult<RankedMatches> found = rankmatches(store_, std::move(mine), rules, excluded,
                                                   static_cast<std::size_t>(limits_.candidatespercode));
    if (const auto* error = std::get_if<StoreError>(&found)) return storeerror(*error);
    const RankedMatches& result = std::get<RankedMatches>(found);
    const collection::Candidates& candidates = result.candidates;
    const std::vector<matching::Match>& ranked = result.ranked;
    // Fetches the rows of the asked page. This can fail although the ranking succeeded, so its
    // error is handled separately.
    StoreResult<MatchRows> read =
        result.rows(static_cast<std::size_t>(page.offset), static_cast<std::size_t>(page.limit));
    if (const auto* error = std::get_if<StoreError>(&read)) return storeerror(*error);
    MatchRows& rows = std::get<MatchRows>(read);
    // Must come before the list is built, as it renumbers the rows to fit these sources.
    const std::vector<matching::MatchSource> sources = pagesources(result, rows.rows);
    const std::uint64_t leftout = result.leftout;

    const matching::MatchList list{minewhere, result.matcher->mine(), sources, rows.rows,
                                   matching::SourceKind::Submission};
    std::ostringstream written;
    matching::writematches(list, page.csv ? matching::MatchFormat::Csv : matching::MatchFormat::Json, written);
    if (page.csv) {
        Reply reply{200, std::string(kCsv), std::move(written).str(), {}, {}};
        // CSV has no place for totals beside its rows, so they travel as headers. The count is of
        // the whole ranking, not of the page, and lets a client tell when it has read everything.
        reply.headers.emplace_back("X-Total-Count", std::to_string(ranked.size()));
        reply.headers.emplace_back("X-Candidates-Left-Out", std::to_string(leftout));
        return reply;
    }
    TextBuffer out;
    out << "{\"total\": " << ranked.size() << ", \"offset\": " << page.offset << ", \"limit\": " << page.limit
        << ", \"candidates_left_out\": " << leftout << ", \"left_out_by_code\": [";
    const char* separator = "";
    for (const collection::Candidates::LeftOut& code : candidates.leftout) {
        out << separator << "{\"code\": " << JsonString{code.code} << ", \"left_out\": " << code.lines << '}';
        separator = ", ";
    }
    // The writer's JSON becomes the value of "matches" unchanged. Line ends after it are cut so
    // that the closing brace follows directly.
    std::string matches = std::move(written).str();
    while (!matches.empty() && matches.back() == '\n') matches.pop_back();
    out << "],\n\"matches\": " << matches << "}\n";
    return jsonreply(200, out);
}

// Searches the stored lines; a text parameter that is not given is passed as empty. Just the asked
// page is fetched, and the total comes from the store with it.
Reply Api::lines(const Request& request, std::string_view) {
    collection::LineSearch search;
    search.surname = request.param("surname").value_or("");
    search.soundex = request.param("soundex").value_or("");
    search.place = request.param("place").value_or("");
    if (auto bad = readnumber(request, "from", 0, 9999, search.from)) return *bad;
    if (auto bad = readnumber(request, "to", 0, 9999, search.to)) return *bad;
    Page page;
    if (auto bad = readpage(request, limits_.pagelimit, page)) return *bad;
    search.paging = {static_cast<std::size_t>(page.limit), static_cast<std::size_t>(page.offset)};
    const StoreResult<collection::LinePage> found = store_.searchlines(search);
    if (const auto* error = std::get_if<StoreError>(&found)) return storeerror(*error);
    const collection::LinePage& result = std::get<collection::LinePage>(found);
    TextBuffer out;
    // Room for a page of lines of the usual length at once: growing to it
    // would take as many allocations as doublings.
    out.reserve(kBytesPerLine * (result.lines.size() + 1));
    if (page.csv) {
        out << "submission,name,line,code,surname,earliest,latest,earliest_place,latest_place,text\n";
        for (const collection::FoundLine& f : result.lines) {
            const collection::LineView& l = f.line;
            out << CsvField{f.id} << ',' << CsvField{f.name} << ',' << l.line << ',' << CsvField{l.code} << ','
                << CsvField{l.surname} << ',';
            // An unknown year leaves its field empty, where the JSON form has null; the commas are
            // written either way so that the columns stay in place.
            if (l.earliest > 0) out << l.earliest;
            out << ',';
            if (l.latest > 0) out << l.latest;
            out << ',' << CsvField{l.earlyplace} << ',' << CsvField{l.lateplace} << ',' << CsvField{l.text} << '\n';
        }
        Reply reply{200, std::string(kCsv), out.take(), {}, {}};
        reply.headers.emplace_back("X-Total-Count", std::to_string(result.total));
        return reply;
    }
    out << "{\"total\": " << result.total << ", \"offset\": " << page.offset << ", \"limit\": " << page.limit
        << ", \"lines\": [";
    const char* separator = "\n";
    for (const collection::FoundLine& f : result.lines) {
        out << separator << "{\"submission\": " << JsonString{f.id} << ", \"name\": " << JsonString{f.name}
            << ", ";
        writelinefields(out, f.line);
        out << '}';
        separator = ",\n";
    }
    out << "]}\n";
    return jsonreply(200, out);
}

// A wait of 0 lets the request through; otherwise it is the number of seconds to wait, given in
// both the message and Retry-After. The time used is when the request came, not when it is
// handled.
std::optional<Reply> Api::throttled(const Request& request) {
    const int wait = writes_.take(request.client, request.received);
    if (wait == 0) return std::nullopt;
    Reply reply = errorreply(429, "too many submissions, replacements and removals from this address; try again in " +
                                      std::to_string(wait) + (wait == 1 ? " second" : " seconds"));
    reply.headers.emplace_back("Retry-After", std::to_string(wait));
    return reply;
}

// A missing token is refused before the store is asked. An error in fetching the hash, such as an
// unknown id, is answered as that error, so a 403 means that the submission exists and the token
// is another's.
std::optional<Reply> Api::unauthorised(const Request& request, std::string_view id) {
    const std::optional<std::string_view> token = bearer(request.authorization);
    if (!token) {
        Reply reply = errorreply(401, "this needs the submission's token, as Authorization: Bearer TOKEN");
        reply.headers.emplace_back("WWW-Authenticate", "Bearer");
        return reply;
    }
    const StoreResult<std::string> hash = store_.tokenhash(id);
    if (const auto* error = std::get_if<StoreError>(&hash)) return storeerror(*error);
    if (!collection::sametoken(*token, std::get<std::string>(hash)))
        return errorreply(403, "the token is not this submission's");
    return std::nullopt;
}

std::optional<Reply> Api::overlimit(const matching::TafelSummary& summary) const {
    // Exactly as many lines as the limit still pass.
    if (summary.datalines <= limits_.datalines) return std::nullopt;
    return errorreply(413, "the Tiny Tafel has more than " + std::to_string(limits_.datalines) + " data lines");
}

}  // namespace ttafel::service
