/*
 * Answers the web requests of the site: search, matching and submitting a Tiny Tafel, the public
 * page, the private page with its changes, and the Atom feed. Site::handle passes API paths on and
 * finds the method for the rest in kRoutes; that method reads the store, writes its markup into a
 * TextBuffer and hands it to page. Forms that change the store or send a message carry a guard
 * token made for one purpose and one subject, and the answering method checks it before acting.
 * Private pages and the feed go through authorised first, which compares the key of the link with
 * the stored hash. Store errors end in storefailure, except after a submission was added, when the
 * new private link must still reach its owner.
 */
#include "web/site.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <tuple>

#include "collection/submission.h"
#include "collection/tokens.h"
#include "matching/matcher.h"
#include "matching/text_decoding.h"
#include "service/ranked_matches.h"
#include "web/assets.h"
#include "web/form_data.h"
#include "web/html.h"
#include "web/mailer.h"
#include "web/pages.h"

namespace ttafel::web {

namespace {

using collection::StoreError;
using collection::StoreResult;
using service::Reply;
using service::Request;

// Drops the value of a store call where the caller needs to know just whether it failed, so the
// answer can be tested in an if.
template <class T>
std::optional<StoreError> failure(const StoreResult<T>& result) {
    if (const auto* error = std::get_if<StoreError>(&result)) return *error;
    return std::nullopt;
}

// Rows of a table on one page.
constexpr std::size_t kPageRows = 25;
// The number field in writetafelfields and the alarm in matchsent repeat this bound as text;
// change them together.
constexpr int kLargestSlack = 1000;
// What a visitor may write to a submitter.
constexpr std::size_t kLongestMessage = 5000;
// The contact form repeats this limit and the one for messages as maxlength, which the browser
// applies. The check in publicpage covers what arrives without it.
constexpr std::size_t kLongestAddress = 200;
// Counted apart from the changes to Tiny Tafels, so writing to submitters does not use up that
// allowance.
constexpr int kMessagesPerMinute = 3;
// The name of the anti-forgery secret in the store.
constexpr std::string_view kFormSecret = "forms";

// The header lines a public page shows, by their type.
std::string_view headername(char type) {
    // Types without a name of their own come out as "Other". Whether a line is shown at all is not
    // decided here but by its `shown` mark, in writepublic.
    switch (type) {
        case 'N': return "Name";
        case 'S': return "Online service";
        case 'B': return "Bulletin board";
        case 'R': return "Remark";
        case 'F': return "Made with";
        case 'W': return "Written";
        default: return "Other";
    }
}

// The Tiny Tafel of a form: the file chosen, or else the text pasted.
std::string tafelbytes(const FormData& form) {
    // The file is taken as raw bytes, since the reader works out its character set. A file field
    // left empty can arrive as an empty file, which must not hide the pasted text.
    const std::optional<std::string_view> file = form.value("file");
    if (file && !file->empty()) return std::string(*file);
    return form.text("text");
}

// A file chosen goes into the text box, decoded, so that the page's next
// buttons send it again: a browser forgets the file chosen.
void keepfileastext(FormData& form, const matching::TafelSummary& summary) {
    // The same test as in tafelbytes, so the box takes the file's text exactly when the file was
    // what got read.
    const std::optional<std::string_view> file = form.value("file");
    if (file && !file->empty()) form.add("text", matching::toutf8(*file, summary.charset));
}

// A whole number of the form or query between the bounds; nothing when it
// is empty; `bad` when it is not such a number.
std::optional<int> readnumber(std::string_view text, int smallest, int largest, bool& bad) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Nothing given is no mistake: `bad` stays as it was and the caller uses its default.
    if (text.empty()) return std::nullopt;
    int n = 0;
    // The parse has to use up the whole text: "12a" stops at the "a" and is bad, as are "1 2", a
    // number too large for int and one outside the bounds. from_chars takes no plus sign, so "+5"
    // is bad too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < smallest || n > largest) {
        bad = true;
        return std::nullopt;
    }
    return n;
}

// `bad` is set on a wrong slack but not cleared on a good one, so the caller must start it at
// false. With a wrong slack the rules still come back usable, with a slack of 0.
matching::MatchRules readrules(const FormData& form, bool& bad) {
    matching::MatchRules rules;
    rules.slack = readnumber(form.text("slack"), 0, kLargestSlack, bad).value_or(0);
    rules.undated = form.checked("undated");
    return rules;
}

// The name of the check box that makes the header lines of `type` public.
std::string publicfield(char type) { return std::string("public") + type; }

// Which of S, B and R the form makes public, as "SBR".
std::string publicchoice(const FormData& form) {
    // Follows the order of kMayBePublic, whatever order the form sent its boxes in.
    std::string shown;
    // By index: clang 14's AddressSanitizer takes a range-for over this view
    // for a read beyond it.
    for (std::size_t i = 0; i < collection::kMayBePublic.size(); ++i) {
        const char type = collection::kMayBePublic[i];
        if (form.checked(publicfield(type))) shown += type;
    }
    return shown;
}

// The fields of a Tiny Tafel: the text, a file, and the matching rules.
void writetafelfields(TextBuffer& out, const FormData& form) {
    // Shows the form's own values again, so an answer to a form loses nothing typed. A file field
    // cannot be filled by a page, which is why keepfileastext moves a file into the text box. The
    // ids are fixed, so a page can hold these fields once.
    out << "<div class=\"field\"><label for=\"tafel-text\">Your Tiny Tafel (paste it here)</label>"
           "<textarea id=\"tafel-text\" name=\"text\" rows=\"10\" cols=\"80\" spellcheck=\"false\" "
           "aria-describedby=\"live-findings\">"
        << Html{form.text("text")} << "</textarea></div>\n"
        << "<p id=\"live-findings\" class=\"live\" aria-live=\"polite\"></p>\n"
           "<div class=\"field\"><label for=\"tafel-file\">or choose its file</label>"
           "<input type=\"file\" id=\"tafel-file\" name=\"file\" accept=\".tt,.txt,text/plain\"></div>\n"
           "<div class=\"field\"><label for=\"slack\">Years of slack (a match may miss by this many years)</label>"
           "<input type=\"number\" id=\"slack\" name=\"slack\" min=\"0\" max=\"1000\" value=\""
        << Html{form.text("slack").empty() ? std::string("0") : form.text("slack")} << "\"></div>\n"
        << "<div class=\"field check\"><input type=\"checkbox\" id=\"undated\" name=\"undated\" value=\"1\""
        << (form.checked("undated") ? " checked" : "")
        << "> <label for=\"undated\">Also match lines without years by their Soundex code</label></div>\n";
}

// The notices and the address are separate arguments because they come from different places: the
// form just sent on the match page, the stored owner on the private page. The boxes for the header
// lines come from `form` in both.
void writechoices(TextBuffer& out, const FormData& form, bool notices, std::string_view email) {
    out << "<fieldset><legend>Which of these lines of your Tiny Tafel anyone may see</legend>"
           "<p class=\"note\">Your address (A) and telephone (T) lines are never shown to anyone.</p>\n";
    constexpr std::string_view kLabels[] = {"S: your online service", "B: your bulletin board", "R: your remarks"};
    // kLabels is matched to kMayBePublic by position, so a type added there needs its label at the
    // same place here.
    for (std::size_t i = 0; i < collection::kMayBePublic.size(); ++i) {
        const std::string name = publicfield(collection::kMayBePublic[i]);
        out << "<div class=\"check\"><input type=\"checkbox\" id=\"" << name << "\" name=\"" << name << "\" value=\"1\""
            << (form.checked(name) ? " checked" : "") << "> <label for=\"" << name << "\">" << kLabels[i]
            << "</label></div>\n";
    }
    out << "</fieldset>\n<fieldset><legend>New matches</legend><div class=\"check\"><input type=\"checkbox\" "
           "id=\"notices\" name=\"notices\" value=\"1\""
        << (notices ? " checked" : "")
        << "> <label for=\"notices\">Tell me of new matches (a feed on your private page, and mail where this "
           "collection sends mail)</label></div>\n<div class=\"field\"><label for=\"email\">Your e-mail address for "
           "notices and messages (never shown to anyone)</label><input type=\"email\" id=\"email\" name=\"email\" "
           "size=\"40\" autocomplete=\"email\" value=\""
        << Html{email} << "\"></div></fieldset>\n";
}

// Previous and next links of a paged table whose query is `query` without
// its offset.
void writepagelinks(TextBuffer& out, std::string_view base, std::size_t offset, std::uint64_t total) {
    // `base` must end in "?" or "&", because "offset=" is put right behind it. A table that fits
    // on one page gets no links.
    if (total <= kPageRows) return;
    out << "<nav class=\"pages\" aria-label=\"Pages\">";
    // An offset typed into the address need not be a multiple of 25: from 10 the previous page
    // starts at 0 and not below, which an unsigned subtraction could not express.
    if (offset > 0)
        out << "<a href=\"" << Html{base} << "offset=" << (offset > kPageRows ? offset - kPageRows : 0)
            << "\">Previous " << kPageRows << "</a>";
    out << "<span>Lines " << offset + 1 << " to " << std::min<std::uint64_t>(offset + kPageRows, total) << " of "
        << total << "</span>";
    if (offset + kPageRows < total) out << "<a href=\"" << Html{base} << "offset=" << offset + kPageRows << "\">Next " << kPageRows << "</a>";
    out << "</nav>\n";
}

// The page buttons of a match table, sending the form `form` again.
void writematchpages(TextBuffer& out, std::string_view form, std::size_t offset, std::size_t total) {
    // The buttons stand outside the form and name it by its id, `form`, so a click sends its
    // fields again with the new offset. They send no action of their own, and matchsent takes that
    // as a request for matches.
    if (total <= kPageRows) return;
    out << "<div class=\"pages\">";
    if (offset > 0)
        out << "<button class=\"secondary\" form=\"" << form << "\" name=\"offset\" value=\""
            << (offset > kPageRows ? offset - kPageRows : 0) << "\">Previous " << kPageRows << " matches</button>";
    out << "<span>Matches " << offset + 1 << " to " << std::min(offset + kPageRows, total) << " of " << total
        << "</span>";
    if (offset + kPageRows < total)
        out << "<button class=\"secondary\" form=\"" << form << "\" name=\"offset\" value=\"" << offset + kPageRows
            << "\">Next " << kPageRows << " matches</button>";
    out << "</div>\n";
}

// The paragraph is closed at the end, so the remark on lines left out follows both "No matches."
// and a count.
void writematchcount(TextBuffer& out, const service::RankedMatches& matches) {
    const std::size_t total = matches.ranked.size();
    if (total == 0) out << "<p>No matches.";
    else out << "<p>" << total << (total == 1 ? " match" : " matches") << ", best first.";
    if (matches.leftout > 0)
        out << " " << matches.leftout
            << " more lines with the same codes were not compared: the collection holds very many of them.";
    out << "</p>\n";
}

// Uses the host the request named. Without one the path alone is given, which still works as a
// link on the page but not when copied elsewhere.
std::string absolute(const Request& request, std::string_view path) {
    return request.host.empty() ? std::string(path) : "http://" + request.host + std::string(path);
}

// The key travels in the query, where privatepage and feed look for it. Both parts are encoded, so
// no character in them can end the path or the parameter.
std::string privatepath(std::string_view id, std::string_view key) {
    return "/mine/" + urlencode(id) + "?key=" + urlencode(key);
}

}  // namespace

// Whole seconds since the epoch, the unit datetime and yearof expect.
collection::Timestamp systemnow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A new token goes along with each call, but the secret to use is what the store gives back, not
// that token.
StoreResult<std::string> formsecret(collection::Store& store) {
    return store.secret(kFormSecret, collection::newtoken());
}

// One page address and method with the Site method that answers it. An empty suffix means the
// prefix is the whole path and the method gets an empty id.
struct Site::Route {
    std::string_view method;
    std::string_view prefix;  // the path up to the submission's id, or the whole path
    std::string_view suffix;  // what follows the id; empty: no id
    Reply (Site::*run)(const Request& request, std::string_view id);
};

// Rows are tried from the top. Paths with several methods have a row for each, and handle gathers
// the methods of the rows whose path fits to tell a 404 from a 405.
const Site::Route Site::kRoutes[] = {
    {"GET", "/", "", &Site::search},
    {"GET", "/match", "", &Site::matchform},
    {"POST", "/match", "", &Site::matchsent},
    {"GET", kStylePath, "", &Site::style},
    {"GET", kScriptPath, "", &Site::code},
    {"GET", "/s/", "/", &Site::publicpage},
    {"POST", "/s/", "/", &Site::publicpage},
    {"GET", "/mine/", "/", &Site::privatepage},
    {"POST", "/mine/", "/", &Site::privatesent},
    {"GET", "/mine/", "/feed", &Site::feed},
};

// A null `mailer` is allowed: the methods that send mail test for it and go on without. The clock
// is asked again for each use, so the current year and the age of guard tokens follow it while the
// server runs.
Site::Site(collection::Store& store, service::Api& api, const service::Limits& limits, std::string secret,
           const Mailer* mailer, Clock clock)
    : store_(store),
      api_(api),
      limits_(limits),
      guard_(std::move(secret)),
      mailer_(mailer),
      clock_(std::move(clock)),
      writes_(limits.writesperminute),
      messages_(kMessagesPerMinute) {}

// The path decides before the method does. A path that fits a row with another method does not
// stop the search, since a later row may have the right one.
Reply Site::handle(const Request& request) {
    // The API sets its own headers; the ones of every answer are added here, because its replies
    // do not pass through page.
    if (request.path.starts_with("/api/") || request.path == "/healthz") {
        Reply reply = api_.handle(request);
        safetyheaders(reply);
        return reply;
    }
    std::string allowed;
    for (const Route& route : kRoutes) {
        std::string_view id;
        if (route.suffix.empty()) {
            if (request.path != route.prefix) continue;
        } else {
            // "/s/ID" or "/s/ID/" for the suffix "/"; "/mine/ID/feed" for "/feed".
            std::string_view rest(request.path);
            if (!rest.starts_with(route.prefix)) continue;
            rest.remove_prefix(route.prefix.size());
            // For "/mine/ab/feed" the rest is "ab/feed", the id "ab" and what follows "/feed".
            // Without a slash find gives npos, and substr then takes the whole rest as the id.
            const std::size_t slash = rest.find('/');
            id = rest.substr(0, slash);
            const std::string_view after = slash == std::string_view::npos ? "" : rest.substr(slash);
            // "/s/" alone names no submission and falls through to the 404.
            if (id.empty()) continue;
            // The suffix "/" also takes a path without the closing slash, so "/s/ab" and "/s/ab/"
            // are one page. Other suffixes must fit exactly: "/mine/ab/feed/" is not the feed.
            if (route.suffix == "/" ? !(after.empty() || after == "/") : after != route.suffix) continue;
        }
        if (route.method == request.method) return (this->*route.run)(request, id);
        // Reached when the path fits and the method does not: PUT on "/match" collects "GET,
        // POST".
        allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
    }
    if (allowed.empty()) return refused(404, "Not found", "There is no page at this address.");
    Reply reply = refused(405, "Not here", "This page takes " + allowed + " only.");
    // A 405 answer has to name the methods the address takes, in this header.
    reply.headers.emplace_back("Allow", allowed);
    return reply;
}

namespace {

// The stylesheet or the script, which a browser may keep for an hour.
Reply asset(std::string_view contenttype, std::string_view text) {
    // Does not go through page, whose frame and Cache-Control do not suit these files, so the
    // common headers are added by hand.
    Reply reply{200, std::string(contenttype), std::string(text), {}, {}};
    safetyheaders(reply);
    reply.headers.emplace_back("Cache-Control", "max-age=3600");
    return reply;
}

}  // namespace

Reply Site::style(const Request&, std::string_view) { return asset("text/css; charset=utf-8", stylesheet()); }

Reply Site::code(const Request&, std::string_view) { return asset("text/javascript; charset=utf-8", script()); }

// In UTC, as yearof is, so the year turns for every visitor at the same moment.
int Site::thisyear() const { return yearof(clock_()); }

// The message is escaped here and the title by page, so both are passed as plain text. Marked
// private so that a passing refusal is not kept and shown again later.
Reply Site::refused(int status, std::string_view title, std::string_view message) const {
    TextBuffer out;
    out << "<p class=\"alarm\">" << Html{message} << "</p>\n<p><a href=\"/\">Search the collection</a></p>\n";
    return page(status, title, out.text(), Privacy::Private);
}

// Tells the visitor apart from the operator: the page has a general sentence, while the store's
// own message goes into `problem`. An id without a submission is an ordinary 404 and sets no
// problem.
Reply Site::storefailure(const StoreError& error) const {
    if (error.kind == StoreError::Kind::NotFound)
        return refused(404, "Not found", "There is no Tiny Tafel at this address: it may have been deleted.");
    Reply reply = refused(503, "Try again later", "The collection cannot be reached just now. Please try again in a few minutes.");
    reply.problem = error.message;
    return reply;
}

// Returns finished markup, to be written without Html around it. The token is bound to the
// purpose, the subject and the present time, so a form left open too long is turned down.
std::string Site::guardfield(std::string_view purpose, std::string_view subject) const {
    return "<input type=\"hidden\" name=\"guard\" value=\"" + escapehtml(guard_.token(purpose, subject, clock_())) +
           "\">\n";
}

// Purpose and subject must be the same as in the guardfield call that made the form, or a good
// token fails. A missing field reads as empty text and is checked like a wrong token.
bool Site::guarded(const FormData& form, std::string_view purpose, std::string_view subject) const {
    return guard_.valid(form.text("guard"), purpose, subject, clock_());
}

// ---- Search -----------------------------------------------------------------

Reply Site::search(const Request& request, std::string_view) {
    // Returns a copy, empty when the parameter is missing, so the fields below can be filled and
    // tested without asking which it was.
    const auto param = [&](std::string_view name) { return std::string(request.param(name).value_or("")); };
    collection::LineSearch terms;
    terms.surname = param("surname");
    terms.soundex = param("soundex");
    terms.place = param("place");
    bool bad = false;
    // 0 stands for no bound: a field left empty and a year that is no number both end up there,
    // the second with `bad` set for the alarm below.
    terms.from = readnumber(param("from"), 0, 9999, bad).value_or(0);
    terms.to = readnumber(param("to"), 0, 9999, bad).value_or(0);
    // Shares `bad` with the years. A wrong offset shows the first page.
    const std::size_t offset = static_cast<std::size_t>(readnumber(param("offset"), 0, 1'000'000'000, bad).value_or(0));
    terms.paging = {kPageRows, offset};

    TextBuffer out;
    out << "<form class=\"search\" method=\"get\" action=\"/\" role=\"search\">\n";
    constexpr struct {
        std::string_view name, label, type;
    } kFields[] = {{"surname", "Surname", "search"},    {"soundex", "Soundex code or a surname", "text"},
                   {"place", "Place word", "text"},     {"from", "From year", "number"},
                   {"to", "To year", "number"}};
    for (const auto& field : kFields) {
        out << "<div><label for=\"" << field.name << "\">" << field.label << "</label><input type=\"" << field.type
            << "\" id=\"" << field.name << "\" name=\"" << field.name << "\"";
        if (field.type == "number") out << " min=\"0\" max=\"9999\"";
        // Shows what was typed, not what was understood, so a wrong year stays in its box to be
        // corrected.
        out << " value=\"" << Html{param(field.name)} << "\"></div>\n";
    }
    out << "<div><button type=\"submit\">Search</button></div>\n</form>\n";
    if (bad) out << "<p class=\"alarm\">Years are numbers such as 1850; the search leaves out what was not one.</p>\n";

    const StoreResult<collection::LinePage> found = store_.searchlines(terms);
    // The form written so far is dropped; the refusal is a page of its own.
    if (const auto* error = std::get_if<StoreError>(&found)) return storefailure(*error);
    const collection::LinePage& lines = std::get<collection::LinePage>(found);
    const bool anyterm = !terms.surname.empty() || !terms.soundex.empty() || !terms.place.empty() || terms.from > 0 ||
                         terms.to > 0;
    // No result without a search term means there is nothing in the collection at all, and the
    // visitor is asked to begin it. With a term it is just a search that found nothing.
    if (lines.total == 0 && !anyterm) {
        out << "<div class=\"notice\"><h2>The collection is empty</h2><p>Be the first: on the page "
               "<a href=\"/match\">Match my Tiny Tafel</a>, paste your Tiny Tafel or choose its file, and choose "
               "\"Add my Tiny Tafel to the collection\".</p></div>\n";
        return page(200, "Search the collection", out.text(), Privacy::Public);
    }
    out << "<h2>" << lines.total << (lines.total == 1 ? " line" : " lines") << (anyterm ? " found" : " in the collection")
        << "</h2>\n";
    if (lines.total > 0) {
        // The table takes whole data lines; the page holds views of its own texts.
        std::vector<matching::DataLine> copies;
        // All copies are made before the rows below refer to them. Joining the two loops would
        // leave references to moved lines as soon as the vector grew.
        for (const collection::FoundLine& f : lines.lines) copies.push_back(f.line.copied());
        std::vector<LineRow> rows;
        for (std::size_t i = 0; i < copies.size(); ++i)
            rows.push_back({lines.lines[i].id, lines.lines[i].name, copies[i]});
        writelinetable(out, rows, thisyear(), true);
        writeinterestlegend(out);
        // Each filled field adds "name=value&", so the result ends as writepagelinks needs it:
        // "/?surname=Smith&" becomes "/?surname=Smith&offset=25". The old offset is not among the
        // fields and is not carried over.
        std::string base = "/?";
        for (const auto& field : kFields)
            if (!param(field.name).empty()) base += std::string(field.name) + "=" + urlencode(param(field.name)) + "&";
        writepagelinks(out, base, offset, lines.total);
    } else {
        out << "<p>No line of the collection fits. A Soundex code finds every spelling that sounds alike.</p>\n";
    }
    return page(200, "Search the collection", out.text(), Privacy::Public);
}

// ---- Match my Tiny Tafel, and submit it ---------------------------------------

struct Site::Sent {
    FormData form;
    // Kept beside the form because the findings are shown against the text as it was sent, before
    // it is decoded into the text box.
    std::string bytes;
    // Empty until matchsent has passed its first checks; a request turned down for missing text or
    // a wrong slack, or one for a download, does not fill it.
    collection::ReadSubmission read;
    matching::MatchRules rules;
};

namespace {

// `guard` is markup from guardfield and is not escaped again. The id of the form is what the page
// and download buttons outside it refer to. One form serves all three actions, told apart by the
// button pressed.
void writematchform(TextBuffer& out, const FormData& form, std::string_view guard) {
    out << "<form id=\"tafel-form\" method=\"post\" action=\"/match\" enctype=\"multipart/form-data\">\n" << guard;
    writetafelfields(out, form);
    out << "<div class=\"pages\"><button type=\"submit\" name=\"action\" value=\"match\">Find matches</button>"
           "<button type=\"submit\" class=\"secondary\" name=\"action\" value=\"check\">Check it only</button></div>\n"
           "<p class=\"note\">Nothing you send here is kept, unless you add it to the collection.</p>\n"
           "<details><summary>Add my Tiny Tafel to the collection</summary>\n";
    writechoices(out, form, form.checked("notices"), form.text("email"));
    out << "<button type=\"submit\" name=\"action\" value=\"submit\">Add my Tiny Tafel to the collection</button>\n"
           "</details>\n</form>\n";
}

}  // namespace

Reply Site::matchform(const Request&, std::string_view) {
    TextBuffer out;
    out << "<p>Paste your Tiny Tafel or choose its file: the check says line by line what can and cannot be read, "
           "and the matches are the lines of the collection with your Soundex codes and years.</p>\n";
    // The subject is empty because the submission has no id before it is added; matchsent checks
    // the token with the same empty subject.
    writematchform(out, FormData(), guardfield("submit", ""));
    return page(200, "Match my Tiny Tafel", out.text(), Privacy::Public);
}

// Cheap refusals come first, then the download, then reading the text, then storing or matching.
// One form brings all of these, told apart by its fields `download` and `action`. Without an
// action, or with an unknown one, the request is taken as one for matches.
Reply Site::matchsent(const Request& request, std::string_view) {
    std::optional<FormData> parsed = FormData::parse(request.contenttype, request.body);
    if (!parsed) return refused(400, "Not a form", "What was sent is not a form this page can read.");
    Sent sent{std::move(*parsed), {}, {}, {}};
    sent.bytes = tafelbytes(sent.form);
    bool bad = false;
    sent.rules = readrules(sent.form, bad);
    const std::string action = sent.form.text("action");
    const std::optional<std::string_view> download = sent.form.value("download");

    TextBuffer out;
    // Writes the form again with what was sent and a new guard token, so the visitor can correct
    // it and go on. An alarm goes above it.
    const auto again = [&](std::string_view alarm) {
        if (!alarm.empty()) out << "<p class=\"alarm\" role=\"alert\">" << Html{alarm} << "</p>\n";
        writematchform(out, sent.form, guardfield("submit", ""));
    };
    if (sent.bytes.empty()) {
        again("Paste your Tiny Tafel into the box, or choose its file.");
        return page(422, "Match my Tiny Tafel", out.text(), Privacy::Private);
    }
    if (bad) {
        again("The years of slack are a number from 0 to 1000.");
        return page(422, "Match my Tiny Tafel", out.text(), Privacy::Private);
    }
    // Asked before the action is looked at, so a download button works whatever else the form
    // holds.
    if (download) {
        // The API's own answer, so that the file is what `ttafel match` writes.
        Request asked;
        // Built by hand from the checked values rather than passed on: the request that came in
        // holds a multipart form, while this one has the bare Tiny Tafel as its body. The client
        // is handed on so that the API sees who asks.
        asked.method = "POST";
        asked.path = "/api/match";
        asked.body = sent.bytes;
        asked.client = request.client;
        // Any value but "csv" gives JSON.
        const bool csv = *download == "csv";
        asked.query = {{"slack", std::to_string(sent.rules.slack)},
                       {"undated", sent.rules.undated ? "1" : "0"},
                       {"limit", std::to_string(limits_.pagelimit)},
                       {"format", csv ? "csv" : "json"}};
        Reply reply = api_.handle(asked);
        // An error is left without the attachment name, so the browser shows it instead of saving
        // it under the name of a matches file.
        if (reply.status == 200)
            reply.headers.emplace_back("Content-Disposition",
                                       csv ? "attachment; filename=\"matches.csv\"" : "attachment; filename=\"matches.json\"");
        reply.headers.emplace_back("Cache-Control", "no-store");
        safetyheaders(reply);
        return reply;
    }
    // Read once, for the check, the matches and the store alike. The boxes ticked decide which
    // header lines are marked as shown.
    sent.read = collection::readsubmission(sent.bytes, publicchoice(sent.form));
    const matching::TafelSummary& summary = sent.read.summary;
    // Must follow tafelbytes, which needs the file as it came, and precede every later writing of
    // the form, which shows the text box.
    keepfileastext(sent.form, summary);
    // Counts the data lines the reader found, not the lines of the file, and comes before storing
    // and matching, whose work grows with them.
    if (summary.datalines > limits_.datalines) {
        again("This Tiny Tafel has more than " + std::to_string(limits_.datalines) +
              " lines; the collection takes files up to that size.");
        return page(413, "Match my Tiny Tafel", out.text(), Privacy::Private);
    }
    if (action == "submit") {
        // Needed for adding alone: checking and matching change nothing and work with an old form
        // too. The answer holds a new token, so pressing the button again is enough.
        if (!guarded(sent.form, "submit", "")) {
            again("This form is too old or did not come from this page. Please choose \"Add my Tiny Tafel to the "
                  "collection\" again.");
            return page(403, "Match my Tiny Tafel", out.text(), Privacy::Private);
        }
        if (!summary.usable()) {
            again("This Tiny Tafel cannot be added yet: the check below says why.");
            writefindings(out, sent.bytes, summary);
            return page(422, "Match my Tiny Tafel", out.text(), Privacy::Private);
        }
        // Asked last, so a form turned down for its age or its text does not use up the allowance.
        // The result is the number of seconds to wait, and 0 lets the request through.
        if (const int wait = writes_.take(request.client, request.received); wait > 0) {
            again("Too many Tiny Tafels were sent from your address lately. Please try again in " + std::to_string(wait) +
                  (wait == 1 ? " second." : " seconds."));
            Reply reply = page(429, "Match my Tiny Tafel", out.text(), Privacy::Private);
            // The same wait as in the sentence on the page, for programs to read.
            reply.headers.emplace_back("Retry-After", std::to_string(wait));
            return reply;
        }
        return submitted(request, sent);
    }

    writematchform(out, sent.form, guardfield("submit", ""));
    // An unusable text stops here whatever was asked for, with 422; a check of a usable one is a
    // plain 200. Neither takes a match slot.
    if (action == "check" || !summary.usable()) {
        writefindings(out, sent.bytes, summary);
        return page(summary.usable() ? 200 : 422, "Match my Tiny Tafel", out.text(), Privacy::Private);
    }
    // A named local and not a temporary, so the slot lasts until the function returns and covers
    // both the ranking and the table.
    const service::Api::MatchSlot slot = api_.matchslot();
    // The empty id says that this Tiny Tafel has no submission in the collection; submitted and
    // the private page give theirs here.
    StoreResult<service::RankedMatches> found =
        service::rankmatches(store_, sent.read.submission.lines, sent.rules, "",
                             static_cast<std::size_t>(limits_.candidatespercode));
    if (const auto* error = std::get_if<StoreError>(&found)) return storefailure(*error);
    const service::RankedMatches& matches = std::get<service::RankedMatches>(found);
    bool badoffset = false;
    // Comes from the page buttons. A value that is no number is treated as the first page without
    // an alarm, since visitors do not type it.
    const std::size_t offset =
        static_cast<std::size_t>(readnumber(sent.form.text("offset"), 0, 1'000'000'000, badoffset).value_or(0));
    out << "<section aria-labelledby=\"matches-title\"><h2 id=\"matches-title\">Your matches</h2>\n";
    writematchcount(out, matches);
    if (!matches.ranked.empty()) {
        // A failure here throws away the half-written page and answers with the refusal instead.
        if (const auto error = writematchtable(out, matches, offset, kPageRows, thisyear())) return storefailure(*error);
        writematchpages(out, "tafel-form", offset, matches.ranked.size());
        out << "<div class=\"pages\"><button class=\"secondary\" form=\"tafel-form\" name=\"download\" value=\"csv\">"
               "Download the matches as CSV</button><button class=\"secondary\" form=\"tafel-form\" name=\"download\" "
               "value=\"json\">Download the matches as JSON</button></div>\n";
    }
    out << "</section>\n";
    // The findings come after the matches, as the matches are what was asked for; warnings and
    // notes are shown even when everything could be matched.
    writefindings(out, sent.bytes, summary);
    return page(200, "Match my Tiny Tafel", out.text(), Privacy::Private);
}

// Expects matchsent to have checked the guard, the text, its size and the allowance. Once the
// store has added the submission, no later failure may replace the page, because it holds the
// private link that cannot be shown again.
Reply Site::submitted(const Request& request, const Sent& sent) {
    // The store is given the hash alone. The token itself appears in this reply and nowhere else,
    // so a lost link cannot be looked up.
    const std::string token = collection::newtoken();
    const StoreResult<collection::SubmissionInfo> added = store_.add(sent.read.submission, collection::hashtoken(token));
    if (const auto* error = std::get_if<StoreError>(&added)) return storefailure(*error);
    const collection::SubmissionInfo& info = std::get<collection::SubmissionInfo>(added);
    const collection::Owner owner{sent.form.checked("notices"), sent.form.text("email"), 0};
    TextBuffer out;
    // With no notices and no address there is nothing to keep, and the call is spared.
    if (owner.notices || !owner.email.empty()) {
        // Reported inside the page, not through storefailure: the submission exists by now and its
        // owner still needs the link below.
        if (const auto error = failure(store_.setowner(info.id, owner)))
            out << "<p class=\"alarm\">Your choice of notices could not be kept (" << Html{error->message}
                << "); set it again on your private page.</p>\n";
    }
    // The visible text is the full address, to be copied; the link itself uses the path, which
    // works whatever host name the page was reached by.
    const std::string link = absolute(request, privatepath(info.id, token));
    out << "<div class=\"alarm\" role=\"alert\"><h2>Keep this link</h2><p>Your private page is at:</p>"
           "<p class=\"private-link\"><a id=\"private-link\" href=\""
        << Html{privatepath(info.id, token)} << "\">" << Html{link} << "</a></p>"
        << "<p><strong>Anyone with this link can replace or delete your Tiny Tafel</strong>. It is shown only this "
           "once: copy it or bookmark it now, and give it to no one.</p></div>\n"
        << "<p>Your Tiny Tafel is in the collection with " << info.linecount
        << (info.linecount == 1 ? " line" : " lines") << ". Its public page: <a href=\"/s/" << Html{urlencode(info.id)}
        << "\">" << Html{info.name.empty() ? std::string_view("(no name)") : info.name} << "</a>.</p>\n";
    std::optional<std::string> mailed;
    const service::Api::MatchSlot slot = api_.matchslot();
    // Ranked with the new submission's own id, since by now it is part of the collection being
    // searched.
    StoreResult<service::RankedMatches> found =
        service::rankmatches(store_, sent.read.submission.lines, sent.rules, info.id,
                             static_cast<std::size_t>(limits_.candidatespercode));
    // When ranking fails the section is left out and the answer is still 201: the adding
    // succeeded, and the private page ranks anew on each visit.
    if (auto* matches = std::get_if<service::RankedMatches>(&found)) {
        out << "<h2>Your matches today</h2>\n";
        writematchcount(out, *matches);
        if (!matches->ranked.empty()) {
            // The table writes nothing when it fails, so the alarm takes its place under the
            // count.
            if (const auto error = writematchtable(out, *matches, 0, kPageRows, thisyear()))
                out << "<p class=\"alarm\">Your matches could not be shown (" << Html{error->message} << ").</p>\n";
        }
        // Mail goes out after the page's parts are written. What comes back is an optional
        // problem, which is passed on in the reply and not shown to the visitor.
        if (mailer_) mailed = mailer_->tellmatched(store_, *matches, info, "/s/" + urlencode(info.id));
    }
    Reply reply = page(201, "Your Tiny Tafel is in the collection", out.text(), Privacy::Private);
    reply.problem = mailed.value_or("");
    return reply;
}

// ---- A submission's public page -------------------------------------------------

namespace {

// Shared by the public and the private page. `thisyear` decides which years are hidden, so the
// caller chooses by that number how much is seen.
void writepublic(TextBuffer& out, const collection::Submission& s, int thisyear) {
    out << "<dl>";
    // Lines not marked as shown are skipped on the private page as well.
    for (const collection::HeaderLine& h : s.header)
        if (h.shown) out << "<dt>" << headername(h.type) << "</dt><dd>" << Html{h.text} << "</dd>";
    out << "<dt>Submitted</dt><dd>" << datetime(s.info.submitted) << "</dd><dt>Last replaced</dt><dd>"
        << datetime(s.info.replaced) << "</dd></dl>\n<h2>Its lines</h2>\n";
    std::vector<LineRow> rows;
    // Id and name stay empty because the table is written without its submitter column. The rows
    // refer to the lines of `s`, which outlives them.
    for (const matching::DataLine& line : s.lines) rows.push_back({"", "", line});
    writelinetable(out, rows, thisyear, false);
    writeinterestlegend(out);
}

}  // namespace

// The page itself, or the answer to its match form or its contact form.
Reply Site::publicpage(const Request& request, std::string_view id) {
    // Read with public access, so what this page can show is settled by the store and not by the
    // code below.
    const StoreResult<collection::Submission> found = store_.find(id, collection::Access::Public);
    if (const auto* error = std::get_if<StoreError>(&found)) return storefailure(*error);
    const collection::Submission& s = std::get<collection::Submission>(found);
    // Stays empty on a GET. The action is then empty too, and both form branches are passed over.
    FormData form;
    if (request.method == "POST") {
        std::optional<FormData> parsed = FormData::parse(request.contenttype, request.body);
        if (!parsed) return refused(400, "Not a form", "What was sent is not a form this page can read.");
        form = std::move(*parsed);
    }
    const std::string action = form.text("action");
    const std::string title = s.info.name.empty() ? "A Tiny Tafel" : s.info.name;
    // Built from the id with its encoding, not from the path asked for, so "/s/ab/" and "/s/ab"
    // give forms with the same address.
    const std::string self = "/s/" + urlencode(id);
    TextBuffer said;  // what the form's answer says, above the page
    int status = 200;
    std::string keptfrom, kepttext;  // a message not kept is shown again
    std::optional<std::string> mailed;
    // The tests run from the guard to the allowance, and the first that fails sets the status and
    // the alarm. The page is still written in full below them, with the message in its box.
    if (action == "contact") {
        keptfrom = form.text("from");
        kepttext = form.text("message");
        if (!guarded(form, "contact", id)) {
            status = 403;
            said << "<p class=\"alarm\" role=\"alert\">This form is too old or did not come from this page. Please send "
                    "your message again.</p>\n";
        } else if (keptfrom.empty() || kepttext.empty()) {
            status = 422;
            said << "<p class=\"alarm\" role=\"alert\">Please give your e-mail address and a message.</p>\n";
        } else if (keptfrom.size() > kLongestAddress || kepttext.size() > kLongestMessage) {
            status = 422;
            said << "<p class=\"alarm\" role=\"alert\">A message is at most " << kLongestMessage
                 << " characters, and an address at most " << kLongestAddress << ".</p>\n";
        } else if (const int wait = messages_.take(request.client, request.received); wait > 0) {
            // The allowance is the last test in the chain, so an empty or too long message does
            // not count against the visitor.
            status = 429;
            said << "<p class=\"alarm\" role=\"alert\">You have sent several messages in a short time. Please wait "
                 << wait << (wait == 1 ? " second" : " seconds") << " and send this one again.</p>\n";
        } else {
            const collection::Message message{clock_(), keptfrom, kepttext};
            // Stored before any mail is sent: the owner finds the message on the private page even
            // when mail is not set up or fails.
            if (const auto error = failure(store_.addmessage(id, message))) return storefailure(*error);
            if (mailer_) mailed = mailer_->tellmessage(store_, s.info, message);
            said << "<p class=\"notice\" role=\"status\">Your message is kept for " << Html{title}
                 << ", who reads it on their private page and can answer you at your address.</p>\n";
            // Emptied after success, so the form below comes up blank and the message is not sent
            // twice by mistake.
            keptfrom.clear();
            kepttext.clear();
        }
    }

    TextBuffer out;
    out << said.text();
    writepublic(out, s, thisyear());

    // Built ahead of the form but written after it, because reading the Tiny Tafel may first move
    // a chosen file into the form's text box.
    TextBuffer matched;  // the matches of a Tiny Tafel sent, under the form
    if (action == "match") {
        const std::string bytes = tafelbytes(form);
        bool bad = false;
        const matching::MatchRules rules = readrules(form, bad);
        // No header line is made public: this text is compared and dropped, not stored.
        const collection::ReadSubmission mine = collection::readsubmission(bytes, "");
        keepfileastext(form, mine.summary);
        if (bytes.empty()) {
            matched << "<p class=\"alarm\" role=\"alert\">Paste your Tiny Tafel into the box, or choose its file.</p>\n";
        } else if (!mine.summary.usable() || mine.summary.datalines > limits_.datalines) {
            // The full check is left to the match page; this page says no more than that the text
            // cannot be used.
            matched << "<p class=\"alarm\" role=\"alert\">Your Tiny Tafel cannot be matched as it is: "
                       "<a href=\"/match\">the check</a> says line by line why.</p>\n";
        } else {
            const service::Api::MatchSlot slot = api_.matchslot();
            // Compares with this one submission, already in hand, so unlike rankmatches it asks
            // the store for nothing and returns no store error.
            const service::RankedMatches matches = service::rankagainst(mine.submission.lines, rules, s);
            writematchcount(matched, matches);
            bool badoffset = false;
            const std::size_t offset =
                static_cast<std::size_t>(readnumber(form.text("offset"), 0, 1'000'000'000, badoffset).value_or(0));
            if (!matches.ranked.empty()) {
                if (const auto error = writematchtable(matched, matches, offset, kPageRows, thisyear()))
                    return storefailure(*error);
                writematchpages(matched, "match-form", offset, matches.ranked.size());
            }
        }
    }
    // The fragment brings the browser back to this section after sending, where the matches
    // appear, instead of to the top. The form has no guard because matching changes nothing.
    out << "<h2 id=\"match-title\">Match my Tiny Tafel with this one</h2>\n<form id=\"match-form\" method=\"post\" "
           "action=\""
        << Html{self} << "#match-title\" enctype=\"multipart/form-data\">\n<input type=\"hidden\" name=\"action\" "
                         "value=\"match\">\n";
    // Filled in again just after a match was asked for; after a contact message the fields start
    // empty.
    writetafelfields(out, action == "match" ? form : FormData());
    out << "<button type=\"submit\">Find matches</button>\n</form>\n" << matched.text();

    // The guard is bound to this submission's id, so a form made for one submitter's page is not
    // accepted on another's.
    out << "<h2 id=\"contact-title\">Write to " << Html{title} << "</h2>\n<p>Your message and your address are kept "
           "for the submitter alone; their own address is not shown to you.</p>\n<form method=\"post\" action=\""
        << Html{self} << "#contact-title\">\n<input type=\"hidden\" name=\"action\" value=\"contact\">\n"
        << guardfield("contact", id)
        << "<div class=\"field\"><label for=\"from\">Your e-mail address</label><input type=\"email\" id=\"from\" "
           "name=\"from\" size=\"40\" maxlength=\"200\" autocomplete=\"email\" required value=\""
        << Html{keptfrom} << "\"></div>\n<div class=\"field\"><label for=\"message\">Your message</label><textarea "
                             "id=\"message\" name=\"message\" rows=\"6\" maxlength=\"5000\" required>"
        << Html{kepttext} << "</textarea></div>\n<button type=\"submit\">Send the message</button>\n</form>\n";
    // An answer to a form may repeat the visitor's own text and address and is not to be kept. The
    // plain page is the same for all visitors.
    Reply reply = page(status, title, out.text(), request.method == "POST" ? Privacy::Private : Privacy::Public);
    reply.problem = mailed.value_or("");
    return reply;
}

// ---- My submission, behind its private link ---------------------------------------

std::variant<collection::Submission, Reply> Site::authorised(std::string_view id, std::string_view key) {
    // Returns either the submission or the reply to send in its place, so callers test for the
    // Reply first. An unknown id ends in the 404 of storefailure, a wrong key in 403.
    const StoreResult<std::string> hash = store_.tokenhash(id);
    if (const auto* error = std::get_if<StoreError>(&hash)) return storefailure(*error);
    // A missing key is refused before it is compared. The comparison is with the stored hash, as
    // the token itself is not in the store.
    if (key.empty() || !collection::sametoken(key, std::get<std::string>(hash)))
        return refused(403, "Not your link",
                       "This private link is not complete or not right. Use the whole link you were given when you "
                       "added your Tiny Tafel.");
    // Read after the key has been accepted, and with private access.
    StoreResult<collection::Submission> found = store_.find(id, collection::Access::Private);
    if (auto* error = std::get_if<StoreError>(&found)) return storefailure(*error);
    // Moves the submission out of the store's result rather than copying its lines.
    return std::move(std::get<collection::Submission>(found));
}

Reply Site::privatepage(const Request& request, std::string_view id) {
    // No notice above the page. The key comes from the query here, and from the form body in
    // privatesent.
    return showprivate(request, id, request.param("key").value_or(""), "");
}

// Serves the GET and the answers to changes, and checks the key itself, so it can be called
// without authorised. `said` is markup and is written unescaped. Data is gathered from the store
// before writing begins.
Reply Site::showprivate(const Request& request, std::string_view id, std::string_view key, std::string_view said) {
    auto allowed = authorised(id, key);
    if (auto* reply = std::get_if<Reply>(&allowed)) return std::move(*reply);
    const collection::Submission& s = std::get<collection::Submission>(allowed);
    // A page after a change does not count as a visit: what is new stays new.
    const StoreResult<collection::Owner> owned = request.method == "GET" ? store_.visit(id) : store_.owner(id);
    if (const auto* error = std::get_if<StoreError>(&owned)) return storefailure(*error);
    // The time of the last visit in here is used for the heading and the filter below, so both
    // speak of the same moment.
    const collection::Owner& owner = std::get<collection::Owner>(owned);
    const StoreResult<std::vector<collection::Message>> messages = store_.messages(id);
    if (const auto* error = std::get_if<StoreError>(&messages)) return storefailure(*error);
    const service::Api::MatchSlot slot = api_.matchslot();
    StoreResult<service::RankedMatches> found =
        service::rankmatches(store_, s.lines, {}, id, static_cast<std::size_t>(limits_.candidatespercode));
    if (const auto* error = std::get_if<StoreError>(&found)) return storefailure(*error);
    // Not const, because the list of ranked matches is cut down below.
    service::RankedMatches& matches = std::get<service::RankedMatches>(found);

    const std::string self = "/mine/" + urlencode(id);
    // The forms of this page send the key in their body, and privatesent reads it from there, so
    // it does not have to be in the address they are sent to.
    const std::string hiddenkey = "<input type=\"hidden\" name=\"key\" value=\"" + escapehtml(key) + "\">\n";
    TextBuffer out;
    out << said;
    out << "<p>This is your private page: keep its link to yourself. What anyone sees: <a href=\"/s/"
        << Html{urlencode(id)} << "\">your public page</a>.</p>\n";

    // New matches: those with Tiny Tafels added or replaced since the last visit.
    std::erase_if(matches.ranked, [&](const matching::Match& m) {
        // `m.file` is a position in the candidates' submissions. Equal times are kept: with a last
        // visit at 500, a Tiny Tafel replaced at 500 still counts as new and one at 499 does not.
        // A last visit of 0 removes nothing.
        return matches.candidates.submissions[m.file]->replaced < owner.lastvisit;
    });
    // 0 means that there was no visit yet, and the heading then names no date.
    out << "<h2>New matches since your last visit"
        << (owner.lastvisit > 0 ? " (" + datetime(owner.lastvisit) + ")" : std::string()) << "</h2>\n";
    // Counts after the filter, so the number is that of the new matches. The remark on lines left
    // out still comes from the whole ranking.
    writematchcount(out, matches);
    if (!matches.ranked.empty()) {
        if (const auto error = writematchtable(out, matches, 0, kPageRows, thisyear())) return storefailure(*error);
    }
    out << "<p>All its matches: <a href=\"/api/submissions/" << Html{urlencode(id)}
        << "/matches?format=csv\">as CSV</a>, <a href=\"/api/submissions/" << Html{urlencode(id)}
        << "/matches\">as JSON</a>.</p>\n";
    // Shown just when notices are on, since feed answers 404 without them. The key is part of the
    // feed's address because a feed reader has nothing else to identify itself with.
    if (owner.notices)
        out << "<p>Your feed of new matches, for any feed reader: <a id=\"feed-link\" href=\"" << Html{self}
            << "/feed?key=" << Html{urlencode(key)} << "\">new matches (Atom)</a>. It holds your key: keep it to "
                                                      "yourself as well.</p>\n";

    const std::vector<collection::Message>& kept = std::get<std::vector<collection::Message>>(messages);
    out << "<h2>Messages to you</h2>\n";
    if (kept.empty()) out << "<p>No one has written to you yet.</p>\n";
    // Goes backwards through the list, so the message the store gives last stands at the top.
    for (auto m = kept.rbegin(); m != kept.rend(); ++m)
        out << "<article class=\"notice message\"><p>From <strong>" << Html{m->from} << "</strong>, "
            << datetime(m->sent) << "</p><p class=\"line\">" << Html{m->text} << "</p></article>\n";

    out << "<h2>Your Tiny Tafel</h2>\n";
    // Moves the bound of recent out of reach: with 2027 it becomes 3027 - 100 = 2927, and a birth
    // year such as 1950 lies below that and is printed as a number.
    writepublic(out, s, thisyear() + 1000);  // the owner sees every year

    out << "<h2>Replace it with a newer file</h2>\n<form method=\"post\" action=\"" << Html{self}
        << "\" enctype=\"multipart/form-data\">\n<input type=\"hidden\" name=\"action\" value=\"replace\">\n"
        << hiddenkey << guardfield("replace", id);
    // Ticks the boxes as the stored submission has them, so replacing the text without touching
    // them keeps the same lines public. Shown lines of other types, which have no box, are passed
    // over.
    FormData choices;
    for (const collection::HeaderLine& h : s.header)
        if (h.shown && collection::kMayBePublic.find(h.type) != std::string_view::npos)
            choices.add(publicfield(h.type), "1");
    writetafelfields(out, choices);
    // The notices and the address come from the stored owner, for the same reason.
    writechoices(out, choices, owner.notices, owner.email);
    out << "<button type=\"submit\">Replace my Tiny Tafel</button>\n</form>\n";

    // This button does not delete yet: the action "delete" leads to a page that asks once more.
    out << "<h2>Delete it</h2>\n<form method=\"post\" action=\"" << Html{self}
        << "\">\n<input type=\"hidden\" name=\"action\" value=\"delete\">\n"
        << hiddenkey << guardfield("delete", id)
        << "<button type=\"submit\" class=\"danger\">Delete my Tiny Tafel&hellip;</button>\n</form>\n";
    return page(200, s.info.name.empty() ? "Your Tiny Tafel" : s.info.name, out.text(), Privacy::Private);
}

// Checks the key, then the guard, then takes the action. Each change asks the allowance right
// before it touches the store.
Reply Site::privatesent(const Request& request, std::string_view id) {
    std::optional<FormData> parsed = FormData::parse(request.contenttype, request.body);
    if (!parsed) return refused(400, "Not a form", "What was sent is not a form this page can read.");
    const FormData& form = *parsed;
    const std::string key = form.text("key");
    auto allowed = authorised(id, key);
    // The refusal is moved out and sent as it is. A granted submission is not used further; here
    // the call serves as the check of the key.
    if (auto* reply = std::get_if<Reply>(&allowed)) return std::move(*reply);
    const std::string action = form.text("action");
    // The purpose is the action the form itself names, so a token made for "replace" does not pass
    // for "delete", and the first delete form cannot stand in for the confirmed one.
    if (!guarded(form, action, id)) {
        Reply reply = showprivate(request, id, key,
                                  "<p class=\"alarm\" role=\"alert\">This form is too old or did not come from this "
                                  "page; nothing was changed. Please try again.</p>\n");
        // Just a page that worked is turned into a 403; a failure of the store while building it
        // keeps its own status.
        if (reply.status == 200) reply.status = 403;
        return reply;
    }
    // Holds the refusal when the client must wait and nothing when it may go on. Each call that
    // goes through counts, so it is made once per change.
    const auto throttled = [&]() -> std::optional<Reply> {
        const int wait = writes_.take(request.client, request.received);
        if (wait == 0) return std::nullopt;
        Reply reply = refused(429, "Please wait", "Too many changes were sent from your address lately. Please try again in " +
                                                      std::to_string(wait) + (wait == 1 ? " second." : " seconds."));
        reply.headers.emplace_back("Retry-After", std::to_string(wait));
        return reply;
    };

    if (action == "replace") {
        const std::string bytes = tafelbytes(form);
        const collection::ReadSubmission read = collection::readsubmission(bytes, publicchoice(form));
        // The same conditions matchsent has for a new submission. Until they hold, the stored Tiny
        // Tafel is not touched.
        if (bytes.empty() || !read.summary.usable() || read.summary.datalines > limits_.datalines) {
            TextBuffer out;
            out << "<p class=\"alarm\" role=\"alert\">Nothing was replaced: "
                << (bytes.empty() ? "paste the newer Tiny Tafel or choose its file."
                                  : "this file cannot be matched as it is; the check below says why.")
                << " <a href=\"" << Html{privatepath(id, key)} << "\">Back to your private page</a></p>\n";
            // There is nothing to check in an empty text, so the findings are left out then.
            if (!bytes.empty()) writefindings(out, bytes, read.summary);
            return page(422, "Nothing was replaced", out.text(), Privacy::Private);
        }
        // After the checks, so a file that could not be used does not count as a change.
        if (auto refusal = throttled()) return *refusal;
        if (const auto error = failure(store_.replace(id, read.submission))) return storefailure(*error);
        // The form shows the current choices, so a box that does not arrive was cleared by the
        // owner and is stored as off.
        const collection::Owner owner{form.checked("notices"), form.text("email"), 0};
        if (const auto error = failure(store_.setowner(id, owner))) return storefailure(*error);
        // The request is a POST, so showprivate reads the owner without counting a visit and the
        // new matches stay listed.
        return showprivate(request, id, key, "<p class=\"notice\" role=\"status\">Your Tiny Tafel was replaced.</p>\n");
    }
    // First of two steps: it changes nothing and takes nothing from the allowance. The page it
    // returns has a new token for the purpose "delete-confirmed", which the second step checks.
    if (action == "delete") {
        TextBuffer out;
        out << "<p class=\"alarm\">Delete your Tiny Tafel from the collection? Its lines, its public page and the "
               "messages to you go, and this link stops working. This cannot be undone.</p>\n<form method=\"post\" "
               "action=\""
            << Html{"/mine/" + urlencode(id)} << "\">\n<input type=\"hidden\" name=\"action\" value=\"delete-confirmed\">\n"
            << "<input type=\"hidden\" name=\"key\" value=\"" << Html{key} << "\">\n"
            << guardfield("delete-confirmed", id)
            << "<div class=\"pages\"><button type=\"submit\" class=\"danger\">Yes, delete it</button><a href=\""
            << Html{privatepath(id, key)} << "\">No, keep it</a></div>\n</form>\n";
        return page(200, "Delete your Tiny Tafel?", out.text(), Privacy::Private);
    }
    if (action == "delete-confirmed") {
        // Second step. The guard above has already accepted this action's own token, so the
        // confirmation page was shown for this id.
        if (auto refusal = throttled()) return *refusal;
        if (const auto error = failure(store_.remove(id))) return storefailure(*error);
        // A plain page and not the private one: the id and its key no longer lead anywhere.
        return page(200, "Your Tiny Tafel was deleted",
                    "<p class=\"notice\" role=\"status\">Your Tiny Tafel is no longer in the collection.</p>\n"
                    "<p><a href=\"/\">Search the collection</a></p>\n",
                    Privacy::Private);
    }
    // An action none of the branches above knows.
    return refused(400, "Not a form", "This form asks for nothing this page does.");
}

// ---- The feed of new matches ------------------------------------------------------

Reply Site::feed(const Request& request, std::string_view id) {
    const std::string key(request.param("key").value_or(""));
    auto allowed = authorised(id, key);
    if (auto* reply = std::get_if<Reply>(&allowed)) return std::move(*reply);
    const collection::Submission& s = std::get<collection::Submission>(allowed);
    // Uses owner and not visit, so a feed reader asking again and again does not move the last
    // visit and empty the list of new matches on the private page.
    const StoreResult<collection::Owner> owned = store_.owner(id);
    if (const auto* error = std::get_if<StoreError>(&owned)) return storefailure(*error);
    // Turning notices off closes the feed even to someone who has its right address.
    if (!std::get<collection::Owner>(owned).notices)
        return refused(404, "No feed", "This Tiny Tafel did not ask to be told of new matches; its private page can.");
    const service::Api::MatchSlot slot = api_.matchslot();
    StoreResult<service::RankedMatches> found =
        service::rankmatches(store_, s.lines, {}, id, static_cast<std::size_t>(limits_.candidatespercode));
    if (const auto* error = std::get_if<StoreError>(&found)) return storefailure(*error);
    const service::RankedMatches& matches = std::get<service::RankedMatches>(found);

    // A match is new when the later of the two Tiny Tafels came: newest first.
    struct Entry {
        // The later of the two times of replacement, set when the entries are gathered.
        collection::Timestamp when;
        matching::MatchRow row;
    };
    std::vector<Entry> entries;
    // Fetches every ranked row at once, because the feed is sorted by time and the ranking is by
    // quality, so a first page of rows would not be the newest ones.
    const StoreResult<service::MatchRows> rows = matches.rows(0, matches.ranked.size());
    if (const auto* error = std::get_if<StoreError>(&rows)) return storefailure(*error);
    // If mine was replaced at 500 and theirs at 300, the match dates from 500. Replacing either
    // one makes its matches new again.
    for (const matching::MatchRow& row : std::get<service::MatchRows>(rows).rows)
        entries.push_back({std::max(s.info.replaced, matches.candidates.submissions[row.source]->replaced), row});
    // Submissions of one second: the later first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The comparison is turned round to sort downwards, by time and then by position among the
        // sources. Entries equal in both keep the order of the ranking.
        return std::tie(a.when, a.row.source) > std::tie(b.when, b.row.source);
    });
    // After the sort the first entry is the newest. A feed without entries still needs a time, and
    // takes that of the submission itself.
    const collection::Timestamp updated = entries.empty() ? s.info.replaced : entries.front().when;
    const auto isotime = [](collection::Timestamp t) {
        std::string text = datetime(t);  // "2027-01-03 06:12 UTC"
        // Takes the date from positions 0 to 9 and the time from 11 to 15: the text above becomes
        // "2027-01-03T06:12:00Z". Seconds are lost in datetime and written as 00.
        return text.substr(0, 10) + "T" + text.substr(11, 5) + ":00Z";
    };

    TextBuffer out;
    // Links in a feed are read outside the site, so absolute adds the host, which the pages
    // themselves do not need.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>New matches of "
        << Html{s.info.name} << "</title>\n<id>urn:ttafel:feed:" << Html{id} << "</id>\n<updated>" << isotime(updated)
        << "</updated>\n<link rel=\"alternate\" href=\"" << Html{absolute(request, "/s/" + urlencode(id))} << "\"/>\n";
    const std::vector<matching::MatchSource> sources = matches.sources();
    for (const Entry& e : entries) {
        const matching::DataLine& mine = matches.matcher->mine(e.row.mine);
        const matching::MatchSource& theirs = sources[e.row.source];
        // The entry's id is made of both submissions' ids and both line numbers, with no time in
        // it, so the same match keeps its id from one request to the next and a reader does not
        // list it twice.
        out << "<entry>\n<title>" << Html{mine.surname} << " (" << Html{mine.code} << "): "
            << Html{theirs.name.empty() ? std::string_view("a Tiny Tafel") : theirs.name} << "</title>\n"
            << "<id>urn:ttafel:match:" << Html{id} << ':' << mine.line << ':' << Html{theirs.where} << ':'
            << e.row.theirline << "</id>\n<updated>" << isotime(e.when) << "</updated>\n<link rel=\"alternate\" href=\""
            << Html{absolute(request, "/s/" + urlencode(theirs.where))} << "\"/>\n<content type=\"text\">Mine: "
            << Html{mine.text} << "\nTheirs: " << Html{shownlinetext(e.row.theirtext, thisyear())} << "</content>\n</entry>\n";
    }
    out << "</feed>\n";
    // Built without page, as this is XML and not HTML, so the headers are added here. The feed is
    // behind the owner's key, and no copy of it is to be kept on the way.
    Reply reply{200, "application/atom+xml; charset=utf-8", std::string(out.text()), {}, {}};
    safetyheaders(reply);
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

}  // namespace ttafel::web
