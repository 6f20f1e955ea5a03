#pragma once
// The collection: Tiny Tafels submitted by researchers, kept in a database
// so that anyone's lines can be matched against all of them. One interface,
// two back ends: an SQLite file for one machine, PostgreSQL for a collection
// shared by several services. Both keep the same schema, which the program
// creates and migrates when it opens the store.
//
// A store is used from many threads at once: each call takes a connection of
// its own for as long as it runs. Every change is one transaction: a
// submission is all there or not there at all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "matching/matcher.h"
#include "matching/tafel_reader.h"

namespace ttafel::collection {

// What went wrong, as a value. NotFound: no submission has that id.
// Unavailable: the database cannot be reached or opened. Failed: anything
// else the database refused; the message says what.
struct StoreError {
    enum class Kind { NotFound, Unavailable, Failed };
    Kind kind = Kind::Failed;
    std::string message;
};

template <class T>
using StoreResult = std::variant<T, StoreError>;
struct Done {};

// Seconds since 1970-01-01 00:00 UTC.
using Timestamp = std::int64_t;

// A header line of a Tiny Tafel: its type letter (a capital: N, A, T, S, B,
// C, D, F, R, and W after the data lines) and its text in UTF-8.
struct HeaderLine {
    char type = 0;
    std::string text;
    bool shown = false;  // part of the public view
};

// A Tiny Tafel as it is submitted: what the reader made of it and the bytes
// as received.
struct NewSubmission {
    std::string name;                       // the text of the first N line
    std::vector<HeaderLine> header;         // in the file's order, W lines included
    std::vector<matching::DataLine> lines;  // the lines usable for matching, in the file's order
    std::string bytes;                      // the file as received
};

// What lists and matches show of a submission.
struct SubmissionInfo {
    std::string id;  // random, public: letters and digits (newid())
    std::string name;
    Timestamp submitted = 0;
    Timestamp replaced = 0;  // equal to submitted until it is replaced
    int linecount = 0;
};

// Public: the header lines shown and the data lines. Private: also the
// header lines kept back and the bytes as received.
enum class Access { Public, Private };

struct Submission {
    SubmissionInfo info;
    std::vector<HeaderLine> header;
    std::vector<matching::DataLine> lines;
    std::string bytes;  // empty in the public view
};

struct Paging {
    std::size_t limit = 50;  // 0: no limit
    std::size_t offset = 0;
};

struct SubmissionList {
    std::vector<SubmissionInfo> submissions;  // oldest first
    std::uint64_t total = 0;
};

// Which stored lines may match my lines. My lines are taken by their code:
// for each code, the stored lines with that written Soundex code whose years
// meet the span from the earliest to the latest year of my lines with it,
// widened by the slack (lines without years as the rules say), at most
// `percode` of them, oldest submission first, then in line order. A Matcher
// offered them finds every match of my lines among them, so that several
// of my lines with a common code cost one search, not one each.
struct CandidateQuery {
    std::vector<matching::LineKey> mine;  // views into the caller's lines
    matching::MatchRules rules;
    std::string excluded;                 // a submission whose lines are left out; empty: none
    std::size_t percode = 1000;           // 0: no cap
};

// A submission as stored: its number in the store, and the change that
// made its lines what they are. A line's text is read once a page of
// matches is chosen, and only while its submission is as it was matched.
struct StoredSubmission {
    std::int64_t number = 0;
    std::int64_t version = 0;
};

struct StoredLine {
    StoredSubmission submission;
    int line = 0;
};

struct Candidates {
    // Every submission with a line the matcher kept, oldest first, and
    // where each is stored. Shared with the store, which holds them for
    // every match: a match copies none.
    std::vector<std::shared_ptr<const SubmissionInfo>> submissions;
    std::vector<StoredSubmission> stored;
    // The codes that reached the cap, in the order of the codes, with how
    // many of their stored lines were not looked at (whether or not their
    // years meet mine).
    struct LeftOut {
        std::string code;
        std::uint64_t lines = 0;
    };
    std::vector<LeftOut> leftout;
};

// A search of the stored lines. Empty fields search for anything.
struct LineSearch {
    std::string surname;  // the whole surname, without regard to case
    std::string soundex;  // a code as written (K530), or a surname whose code is searched
    std::string place;    // words of either place, without regard to case (the first four)
    int from = 0;         // the line's years meet from..to; 0: open at that end
    int to = 0;
    Paging paging;
};

// Texts kept in blocks that never move, so that views of them stay valid
// as more come and when the keeper is moved: a page of many lines is a few
// allocations, not several for each line.
class KeptTexts {
public:
    std::string_view keep(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;  // in the last block
    std::size_t left_ = 0;  // room after next_
};

// A data line's fields, as those of matching::DataLine, viewed in texts kept elsewhere.
struct LineView {
    int line = 0;
    std::string_view text, code;
    int earliest = 0, latest = 0;
    int earlylevel = 0, latelevel = 0;
    std::string_view surname, earlyplace, lateplace;

    matching::DataLine copied() const;
};

struct FoundLine {
    std::string_view id;    // the submission's
    std::string_view name;  // the submission's
    LineView line;
};

// A page of lines found, whose views are of the page's own texts: it can be
// moved but not copied.
struct LinePage {
    LinePage() = default;
    LinePage(LinePage&&) = default;
    LinePage& operator=(LinePage&&) = default;
    LinePage(const LinePage&) = delete;
    LinePage& operator=(const LinePage&) = delete;

    std::vector<FoundLine> lines;  // oldest submission first, then in line order
    std::uint64_t total = 0;       // all lines found, beyond the page as well
    KeptTexts texts;               // what the lines' views are of
};

// A message a visitor of the public page left for the submitter, with the
// address the visitor gave for an answer.
struct Message {
    Timestamp sent = 0;
    std::string from;  // the visitor's address, as given
    std::string text;
};

// What the submitter chose for being told of new matches, and when the
// private page was last seen.
struct Owner {
    bool notices = false;  // told of new matches (a feed, and mail where the service sends it)
    std::string email;     // where mail goes; never shown to anyone
    Timestamp lastvisit = 0;  // 0: never
};

class Store {
public:
    virtual ~Store() = default;

    // Stores a new submission with the hash of its token (hashtoken()).
    virtual StoreResult<SubmissionInfo> add(const NewSubmission& submission, std::string_view tokenhash) = 0;
    // Stores many, each with the hash at its place in `tokenhashes`, in one
    // transaction: all of them or none, as an administrator loads a
    // collection, without waiting for the disk after each.
    virtual StoreResult<std::vector<SubmissionInfo>> addall(std::span<const NewSubmission> submissions,
                                                            std::span<const std::string> tokenhashes) = 0;
    // The submission's new contents, under the same id: the old lines go and
    // the new come in, or nothing changes.
    virtual StoreResult<SubmissionInfo> replace(std::string_view id, const NewSubmission& submission) = 0;
    virtual StoreResult<Done> remove(std::string_view id) = 0;

    virtual StoreResult<Submission> find(std::string_view id, Access access) = 0;
    // The hash of the submission's token, for sametoken().
    virtual StoreResult<std::string> tokenhash(std::string_view id) = 0;
    virtual StoreResult<SubmissionList> list(Paging paging) = 0;

    // Offers `matcher`, which holds my lines, the stored lines the query
    // finds, each as a line of the file numbered as its submission is
    // (StoredSubmission::number). The lines of each code come in submission
    // and then line order: the matches of each of my lines come so.
    virtual StoreResult<Candidates> offercandidates(const CandidateQuery& query, matching::Matcher& matcher) = 0;
    // Reads what matches need of every stored line now, rather than at the
    // first match: a service does so before it takes requests.
    virtual StoreResult<Done> readyformatches() = 0;
    // The texts of stored lines, in the order asked: none for a line whose
    // submission was replaced or removed since it was offered.
    virtual StoreResult<std::vector<std::optional<std::string>>> linetexts(std::span<const StoredLine> lines) = 0;
    virtual StoreResult<LinePage> searchlines(const LineSearch& search) = 0;

    // The service's secret of that name: the one stored, or `fresh` stored
    // now when there is none, so that every service on one database agrees.
    virtual StoreResult<std::string> secret(std::string_view name, std::string_view fresh) = 0;

    virtual StoreResult<Done> addmessage(std::string_view id, const Message& message) = 0;
    // The submission's messages, oldest first.
    virtual StoreResult<std::vector<Message>> messages(std::string_view id) = 0;

    // The owner's choices are set; the last visit stays.
    virtual StoreResult<Done> setowner(std::string_view id, const Owner& owner) = 0;
    // The owner as before this visit; the visit is recorded as the last.
    virtual StoreResult<Owner> visit(std::string_view id) = 0;
    // The owner, without recording a visit.
    virtual StoreResult<Owner> owner(std::string_view id) = 0;
};

// The store at `where`: "postgresql://..." or "postgres://..." (a libpq
// connection URI) connects to PostgreSQL; anything else is the path of an
// SQLite file, created when missing. The schema is created or brought up
// to date.
StoreResult<std::unique_ptr<Store>> openstore(std::string_view where);

}  // namespace ttafel::collection
