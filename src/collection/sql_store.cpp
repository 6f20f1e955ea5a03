/*
 * Keeps submissions, their lines, messages and secrets in a SQL database, with the same code for
 * SQLite and PostgreSQL. Each public operation is a lambda run by writing() or reading(), which
 * take a pooled connection, open the transaction, commit or roll back, and turn exceptions into a
 * StoreError. Writers of lines also keep three derived things in step in the same transaction: the
 * counts by code, the place words and the numbered changes. Matches don't query the lines: they
 * first bring the shared in-memory index up to the newest change their transaction sees, then walk
 * it. Texts bound as parameters are views, so their strings must live until the statement has run.
 */
#include "collection/sql_store.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "collection/line_index.h"
#include "collection/schema.h"
#include "collection/tokens.h"
#include "matching/ranking.h"
#include "platform/charsets.h"
#include "platform/text_forms.h"
#include "surnames/soundex.h"

namespace ttafel::collection {

namespace {

using matching::DataLine;

// Rows go in, and the spans of my lines for a match, as one JSON array of
// objects bound to one parameter: a submission is a few statements however
// many lines it has, and a match is one join however many lines I have.
class JsonRows {
public:
    // The text always holds an unfinished array: its length of 1 means that no row was begun. Two
    // rows with a field line come out as [{"line":1},{"line":2}], and no rows as [].
    JsonRows() : text_("[") {}
    // Closes the object before it, if there is one, and opens the next. Fields belong to the row
    // begun last, so row() must come before the first field().
    void row() { text_ += text_.size() == 1 ? "{" : "},{"; first_ = true; }
    void field(std::string_view name, std::int64_t value) { key(name); text_ += std::to_string(value); }
    // Without NUL, which neither back end keeps in a text.
    void field(std::string_view name, std::string_view value) { key(name); text_ += jsonstring(cleantext(value)); }
    // Returns a finished copy and leaves the text open as it was.
    std::string done() { return text_ + (text_.size() == 1 ? "]" : "}]"); }

private:
    // Writes the comma between fields, left out before the first one of a row.
    void key(std::string_view name) {
        if (!first_) text_ += ',';
        first_ = false;
        text_ += jsonstring(name);
        text_ += ':';
    }
    std::string text_;
    bool first_ = true;
};

// A table of rows read from the JSON document bound to a parameter: the
// two dialects read JSON with functions of their own.
struct JsonColumn {
    std::string_view name;
    std::string_view type;  // INTEGER or TEXT
};

// Gives the two pieces of SQL a statement needs: from() for its FROM clause and column() for a
// field. For alias l, parameter $2 and field line, SQLite gets json_each($2) l and
// json_extract(l.value, '$.line'); PostgreSQL gets json_to_recordset(CAST($2 AS json)) AS l (line
// bigint) and l.line. The names are pasted into the SQL as they are, so they must be fixed
// identifiers, never input.
class JsonSource {
public:
    JsonSource(Dialect dialect, std::string_view alias, std::string_view parameter,
               std::span<const JsonColumn> columns)
        : dialect_(dialect), alias_(alias) {
        // SQLite needs no list of columns: json_extract finds each field by its name and yields
        // the JSON value's own type.
        if (dialect == Dialect::Sqlite) {
            from_ = "json_each(" + std::string(parameter) + ") " + alias_;
            return;
        }
        from_ = "json_to_recordset(CAST(" + std::string(parameter) + " AS json)) AS " + alias_ + " (";
        for (const JsonColumn& column : columns) {
            if (from_.back() != '(') from_ += ", ";
            // Whole numbers are declared bigint, whatever the width of the column they go to, as
            // submission and change numbers have 64 bits.
            from_.append(column.name).append(" ").append(column.type == "TEXT" ? "text" : "bigint");
        }
        from_ += ")";
    }
    const std::string& from() const { return from_; }
    std::string column(std::string_view name) const {
        if (dialect_ == Dialect::Sqlite) return "json_extract(" + alias_ + ".value, '$." + std::string(name) + "')";
        return alias_ + "." + std::string(name);
    }

private:
    Dialect dialect_;
    std::string alias_;
    std::string from_;
};

// The rows of each kind as they go in: header lines, data lines, the words
// of their places; for a match, the spans of my lines' years.
constexpr JsonColumn kHeaderFields[] = {
    {"ordinal", "INTEGER"}, {"kind", "TEXT"}, {"text", "TEXT"}, {"shown", "INTEGER"}};
// These names are at once the keys insertcontents() writes into the JSON and the columns of the
// table lines it inserts into. A column added here must exist in the schema and be written there
// for each line.
constexpr JsonColumn kLineFields[] = {
    {"line", "INTEGER"},     {"code", "TEXT"},    {"lowyear", "INTEGER"},   {"highyear", "INTEGER"},
    {"earliest", "INTEGER"}, {"latest", "INTEGER"}, {"earlylevel", "INTEGER"}, {"latelevel", "INTEGER"},
    {"surname", "TEXT"},     {"folded", "TEXT"},  {"earlyplace", "TEXT"},   {"lateplace", "TEXT"},
    {"text", "TEXT"}};
constexpr JsonColumn kWordFields[] = {{"line", "INTEGER"}, {"word", "TEXT"}};
constexpr JsonColumn kStoredLineFields[] = {
    {"at", "INTEGER"}, {"submission", "INTEGER"}, {"version", "INTEGER"}, {"line", "INTEGER"}};

// Place words a search looks for; each kind of search is a statement kept
// prepared, so their number is bounded.
constexpr std::size_t kMostPlaceWords = 4;

// Caps at the largest signed number, since a plain cast of a larger size would turn negative and
// mean something else as a LIMIT or OFFSET.
std::int64_t asnumber(std::size_t n) {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(n, most));
}

// A limit of rows, where 0 means none.
std::int64_t aslimit(std::size_t limit) { return limit == 0 ? asnumber(SIZE_MAX) : asnumber(limit); }

Timestamp now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The columns of a submission in lists, and of a data line, as read back.
std::string infocolumns(std::string_view table) {
    const std::string t(table);
    return t + ".id, " + t + ".name, " + t + ".submitted, " + t + ".replaced, " + t + ".linecount";
}
// Must equal the number of columns infocolumns() lists: find() counts on it to reach the column
// behind them, 1 + 5 = 6 after seq.
constexpr int kInfoColumns = 5;

// Reads by position, `first` being the column of the id, so the order here must stay that of
// infocolumns().
SubmissionInfo readinfo(const Row& row, int first) {
    return {std::string(row.text(first)), std::string(row.text(first + 1)), row.integer(first + 2),
            row.integer(first + 3), static_cast<int>(row.integer(first + 4))};
}

// The columns of a data line, and those a match needs (all but its text).
std::string linecolumns(std::string_view table, bool withtext = true) {
    std::string out;
    // The order is what readline() reads by position. The text has to stay last: leaving it out
    // stops the list there, and the other nine keep their places.
    for (std::string_view column : {"line", "code", "earliest", "latest", "earlylevel", "latelevel", "surname",
                                    "earlyplace", "lateplace", "text"}) {
        if (column == "text" && !withtext) break;
        if (!out.empty()) out += ", ";
        out.append(table).append(".").append(column);
    }
    return out;
}

// Into a DataLine or a LineView, each text as `text` gives it.
template <class Line, class Text>
void readline(const Row& row, int first, Line& line, Text text, bool withtext = true) {
    // Column `first` holds the line number and the others follow as linecolumns() lists them.
    // Without the text, line.text keeps whatever it had, so a reused line must not be asked for
    // it.
    line.line = static_cast<int>(row.integer(first));
    line.code = text(row.text(first + 1));
    line.earliest = static_cast<int>(row.integer(first + 2));
    line.latest = static_cast<int>(row.integer(first + 3));
    line.earlylevel = static_cast<int>(row.integer(first + 4));
    line.latelevel = static_cast<int>(row.integer(first + 5));
    line.surname = text(row.text(first + 6));
    line.earlyplace = text(row.text(first + 7));
    line.lateplace = text(row.text(first + 8));
    if (withtext) line.text = text(row.text(first + 9));
}

void readline(const Row& row, int first, DataLine& line, bool withtext = true) {
    readline(row, first, line, [](std::string_view text) { return text; }, withtext);
}

DataLine readline(const Row& row, int first) {
    DataLine line;
    readline(row, first, line);
    return line;
}

// The numbers of the JSON array bound to $1, as a table j of one column, value.
std::string numbersin(Dialect dialect) {
    // PostgreSQL yields the elements as text, so the statements that use this table cast j.value
    // back to a number.
    return dialect == Dialect::Sqlite ? "json_each($1) j" : "json_array_elements_text(CAST($1 AS json)) AS j (value)";
}

StoreError storeerror(const DatabaseError& error) {
    return {error.unavailable ? StoreError::Kind::Unavailable : StoreError::Kind::Failed, error.what()};
}

StoreError notfound(std::string_view id) {
    return {StoreError::Kind::NotFound, "no submission has the id " + std::string(id)};
}

// Thrown from inside a transaction's work when an id is unknown. transaction() rolls back and
// turns it into the NotFound error, so helpers such as seqof() can return a plain number.
struct NotFound {
    std::string id;
};

// A WHERE clause of conditions that are there or not, with the parameters
// they bind, numbered as they come.
class Conditions {
public:
    // `condition` writes its parameter as `?`.
    void add(std::string_view condition, Value value) {
        // Replaces the first question mark, so a condition binds exactly one value; a fixed test
        // may stand beside it in the same text. Added second, "s.code = ?" becomes " AND s.code =
        // $2".
        std::string numbered(condition);
        const std::size_t at = numbered.find('?');
        values_.push_back(value);
        numbered.replace(at, 1, "$" + std::to_string(values_.size()));
        where_ += (where_.empty() ? " WHERE " : " AND ") + numbered;
    }
    // Binds a value without adding a condition, for use elsewhere in the statement, as findlines()
    // does for LIMIT and OFFSET.
    std::string parameter(Value value) {
        values_.push_back(value);
        return "$" + std::to_string(values_.size());
    }
    const std::string& where() const { return where_; }
    const std::vector<Value>& values() const { return values_; }

private:
    std::string where_;
    std::vector<Value> values_;
};

class SqlStore : public Store {
public:
    SqlStore(ConnectionPool::Opener opener, std::size_t connections)
        : connections_(connections), pool_(std::move(opener), connections) {
        // The schema is brought up to date before any operation can run, and the connection goes
        // back at the end of the statement. A failure here leaves the constructor as an exception,
        // not as a StoreError.
        migrate(*pool_.take());
    }

    StoreResult<SubmissionInfo> add(const NewSubmission& submission, std::string_view tokenhash) override {
        return writing([&](Connection& db) { return insert(db, submission, tokenhash); });
    }

    StoreResult<std::vector<SubmissionInfo>> addall(std::span<const NewSubmission> submissions,
                                                    std::span<const std::string> tokenhashes) override {
        if (submissions.size() != tokenhashes.size())
            return StoreError{StoreError::Kind::Failed, "each submission wants the hash of its token"};
        // One transaction for the whole list: if one submission fails, none of them is stored.
        return writing([&](Connection& db) {
            std::vector<SubmissionInfo> added;
            for (std::size_t i = 0; i < submissions.size(); ++i)
                added.push_back(insert(db, submissions[i], tokenhashes[i]));
            return added;
        });
    }

    StoreResult<SubmissionInfo> replace(std::string_view id, const NewSubmission& submission) override {
        return writing([&](Connection& db) {
            const std::int64_t seq = seqof(db, id);
            // The old lines must go before the new ones come, as a submission may have each line
            // number once. The row in submissions stays, and with it the number, the public id,
            // the token and the messages, so the submission keeps its place in the order of
            // matches.
            deletecontents(db, seq);
            insertcontents(db, seq, submission);
            markchanged(db, seq);
            const std::string name = cleantext(submission.name);
            const Value values[] = {seq, std::string_view(name), now(),
                                    static_cast<std::int64_t>(submission.lines.size()), Bytes{submission.bytes}};
            SubmissionInfo info;
            db.run("UPDATE submissions SET name = $2, replaced = $3, linecount = $4, bytes = $5 WHERE seq = $1 "
                   "RETURNING " + infocolumns("submissions"),
                   values, [&](const Row& row) { info = readinfo(row, 0); });
            return info;
        });
    }

    StoreResult<Done> remove(std::string_view id) override {
        return writing([&](Connection& db) {
            // Looked up first, while the id can still be found: the later steps work by number.
            const std::int64_t seq = seqof(db, id);
            deletecontents(db, seq);
            const Value values[] = {seq};
            // Rows that refer to the submission go before the submission itself, or the foreign
            // keys would refuse its deletion.
            db.run("DELETE FROM messages WHERE submission = $1", values);
            db.run("DELETE FROM submissions WHERE seq = $1", values);
            // Recorded though the row is gone: the change tells the indexes in memory to drop the
            // submission, which they would otherwise go on matching.
            markchanged(db, seq);
            return Done{};
        });
    }

    StoreResult<Submission> find(std::string_view id, Access access) override {
        return reading([&](Connection& db) {
            const Value byid[] = {id};
            Submission found;
            std::int64_t seq = 0;
            // An empty text stands in for the bytes when access is not private, so that the
            // columns keep their numbers and the stored bytes are not read at all.
            const std::string bytes = access == Access::Private ? "s.bytes" : "''";
            db.run("SELECT seq, " + infocolumns("s") + ", " + bytes + " FROM submissions s WHERE s.id = $1", byid,
                   [&](const Row& row) {
                       seq = row.integer(0);
                       found.info = readinfo(row, 1);
                       if (access == Access::Private) found.bytes = row.text(1 + kInfoColumns);
                   });
            // Row numbers given by the database start at 1, so 0 still standing here means that no
            // row came.
            if (seq == 0) throw NotFound{std::string(id)};
            const Value byseq[] = {seq};
            db.run(std::string("SELECT kind, text, shown FROM headerlines WHERE submission = $1") +
                       (access == Access::Public ? " AND shown = 1" : "") + " ORDER BY ordinal",
                   byseq, [&](const Row& row) {
                       const std::string_view kind = row.text(0);
                       // An empty kind becomes a question mark, as there is no first character to
                       // take.
                       found.header.push_back({kind.empty() ? '?' : kind[0], std::string(row.text(1)),
                                               row.integer(2) != 0});
                   });
            db.run("SELECT " + linecolumns("s") + " FROM lines s WHERE s.submission = $1 ORDER BY s.line", byseq,
                   [&](const Row& row) { found.lines.push_back(readline(row, 0)); });
            return found;
        });
    }

    StoreResult<std::string> tokenhash(std::string_view id) override {
        return reading([&](Connection& db) {
            const Value values[] = {id};
            std::optional<std::string> hash;
            db.run("SELECT tokenhash FROM submissions WHERE id = $1", values,
                   [&](const Row& row) { hash = std::string(row.text(0)); });
            if (!hash) throw NotFound{std::string(id)};
            return *hash;
        });
    }

    StoreResult<SubmissionList> list(Paging paging) override {
        return reading([&](Connection& db) {
            SubmissionList found;
            const Value values[] = {aslimit(paging.limit), asnumber(paging.offset)};
            db.run("SELECT " + infocolumns("s") + " FROM submissions s ORDER BY s.seq LIMIT $1 OFFSET $2", values,
                   [&](const Row& row) { found.submissions.push_back(readinfo(row, 0)); });
            // Counts all submissions, whatever the page, in the same transaction as the page
            // itself.
            db.run("SELECT COUNT(*) FROM submissions", {},
                   [&](const Row& row) { found.total = static_cast<std::uint64_t>(row.integer(0)); });
            return found;
        });
    }

    StoreResult<Candidates> offercandidates(const CandidateQuery& query, matching::Matcher& matcher) override {
        return reading([&](Connection& db) {
            // Comes before the walk, which sees what the index holds and nothing of the database.
            bringup(db);
            // An unknown id ends the match with NotFound instead of leaving nobody out. 0 can
            // stand for none because no submission has that number.
            const std::int64_t excluded = query.excluded.empty() ? 0 : seqof(db, query.excluded);
            return index_.offer(query, excluded, matcher);
        });
    }

    StoreResult<Done> readyformatches() override {
        return reading([&](Connection& db) {
            // Does the reading a first match would otherwise wait for; when the index is current
            // it costs one small query.
            bringup(db);
            return Done{};
        });
    }

    StoreResult<std::vector<std::optional<std::string>>> linetexts(std::span<const StoredLine> lines) override {
        return reading([&](Connection& db) {
            // One place for each line asked, in the order asked. A place stays empty when the
            // submission was removed or replaced since the match, or has no such line.
            std::vector<std::optional<std::string>> texts(lines.size());
            JsonRows asked;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                asked.row();
                // The position travels with the request and comes back with the text, because the
                // join may return its rows in any order.
                asked.field("at", asnumber(i));
                asked.field("submission", lines[i].submission.number);
                asked.field("version", lines[i].submission.version);
                asked.field("line", lines[i].line);
            }
            const std::string askedjson = asked.done();
            const JsonSource j(db.dialect(), "j", "$1", kStoredLineFields);
            const Value values[] = {std::string_view(askedjson)};
            // Only from the submission as it was: its lines are those of that change.
            db.run("SELECT " + j.column("at") + ", s.text FROM " + j.from() + " JOIN submissions sub ON sub.seq = " +
                       j.column("submission") + " AND sub.changed = " + j.column("version") +
                       " JOIN lines s ON s.submission = sub.seq AND s.line = " + j.column("line"),
                   values, [&](const Row& row) {
                       const auto at = static_cast<std::size_t>(row.integer(0));
                       if (at < texts.size()) texts[at] = std::string(row.text(1));
                   });
            return texts;
        });
    }

    StoreResult<LinePage> searchlines(const LineSearch& search) override {
        return reading([&](Connection& db) { return findlines(db, search); });
    }

    StoreResult<std::string> secret(std::string_view name, std::string_view fresh) override {
        return writing([&](Connection& db) {
            const Value values[] = {name, fresh};
            // The first value stored wins: `fresh` is kept only when the name is new, and the
            // SELECT after it returns what is there. Services starting together thus end up with
            // the same secret.
            db.run("INSERT INTO secrets (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING", values);
            std::string kept;
            // Passes the first of the two values alone, as this statement has one parameter.
            db.run("SELECT value FROM secrets WHERE name = $1", {values, 1},
                   [&](const Row& row) { kept = row.text(0); });
            return kept;
        });
    }

    StoreResult<Done> addmessage(std::string_view id, const Message& message) override {
        return writing([&](Connection& db) {
            const std::string from = cleantext(message.from), text = cleantext(message.text);
            // seqof() throws for an unknown id before anything is written. The cleaned texts are
            // named variables because the values merely point at them.
            const Value values[] = {seqof(db, id), message.sent, std::string_view(from), std::string_view(text)};
            db.run("INSERT INTO messages (submission, sent, sender, text) VALUES ($1, $2, $3, $4)", values);
            return Done{};
        });
    }

    StoreResult<std::vector<Message>> messages(std::string_view id) override {
        return reading([&](Connection& db) {
            const Value values[] = {seqof(db, id)};
            std::vector<Message> found;
            db.run("SELECT sent, sender, text FROM messages WHERE submission = $1 ORDER BY messageid", values,
                   [&](const Row& row) {
                       found.push_back({row.integer(0), std::string(row.text(1)), std::string(row.text(2))});
                   });
            return found;
        });
    }

    StoreResult<Done> setowner(std::string_view id, const Owner& owner) override {
        return writing([&](Connection& db) {
            const std::string email = cleantext(owner.email);
            const Value values[] = {seqof(db, id), std::int64_t{owner.notices ? 1 : 0}, std::string_view(email)};
            db.run("UPDATE submissions SET notices = $2, email = $3 WHERE seq = $1", values);
            return Done{};
        });
    }

    StoreResult<Owner> visit(std::string_view id) override {
        return writing([&](Connection& db) {
            // Read before the update, so the caller learns of the visit before this one, for
            // instance to tell which messages are new since then.
            const Owner before = readowner(db, seqof(db, id));
            const Value values[] = {id, now()};
            db.run("UPDATE submissions SET lastvisit = $2 WHERE id = $1", values);
            return before;
        });
    }

    StoreResult<Owner> owner(std::string_view id) override {
        return reading([&](Connection& db) { return readowner(db, seqof(db, id)); });
    }

private:
    static Owner readowner(Connection& db, std::int64_t seq) {
        const Value values[] = {seq};
        Owner found;
        db.run("SELECT notices, email, lastvisit FROM submissions WHERE seq = $1", values, [&](const Row& row) {
            found = {row.integer(0) != 0, std::string(row.text(1)), row.integer(2)};
        });
        return found;
    }

    // Runs `work` in a transaction of the kind `begin` starts, on a
    // connection of the pool; what fails is rolled back and returned.
    template <class Work>
    using Outcome = StoreResult<std::invoke_result_t<Work, Connection&>>;

    // A pooled connection that the server closed meanwhile (as a restart of
    // PostgreSQL does) fails at its first statement, before anything was
    // done: it is let go and another taken, each at most once.
    template <class Work>
    Outcome<Work> transaction(void (Connection::*begin)(), Work work) {
        try {
            for (std::size_t tried = 0;; ++tried) {
                // Taken inside the loop, so that a retry gives this lease up before it asks for
                // another.
                ConnectionPool::Lease db = pool_.take();
                try {
                    ((*db).*begin)();
                } catch (const DatabaseError& error) {
                    db->rollback();
                    // Retried only when starting the transaction failed on a lost connection. With
                    // a pool of 4, tries 0 to 3 may go on and the fifth failure is reported:
                    // enough to pass four stale connections and try a new one. A failure in `work`
                    // is not retried.
                    if (error.unavailable && !db->healthy() && tried < connections_) continue;
                    throw;
                }
                try {
                    auto result = work(*db);
                    // A failed commit is handled like failed work: rolled back and returned as an
                    // error, the result being dropped.
                    db->commit();
                    return result;
                } catch (...) {
                    db->rollback();
                    throw;
                }
            }
        } catch (const NotFound& missing) {
            return notfound(missing.id);
        } catch (const DatabaseError& error) {
            return storeerror(error);
        } catch (const std::exception& error) {
            return StoreError{StoreError::Kind::Failed, error.what()};
        }
    }
    template <class Work>
    Outcome<Work> writing(Work work) {
        // Any operation that changes rows must come through here: beginwrite() lets one writer in
        // at a time, which keeps the counts and the order of changes right.
        return transaction(&Connection::beginwrite, work);
    }
    template <class Work>
    Outcome<Work> reading(Work work) {
        return transaction(&Connection::beginread, work);
    }

    static SubmissionInfo insert(Connection& db, const NewSubmission& submission, std::string_view tokenhash) {
        // One time for both columns: a submission never replaced has `replaced` equal to
        // `submitted`.
        const Timestamp at = now();
        const std::string id = newid();
        const std::string name = cleantext(submission.name);
        const Value values[] = {std::string_view(id),   tokenhash,
                                std::string_view(name), at,
                                at,                     static_cast<std::int64_t>(submission.lines.size()),
                                Bytes{submission.bytes}};
        std::int64_t seq = 0;
        db.run("INSERT INTO submissions (id, tokenhash, name, submitted, replaced, linecount, bytes) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING seq",
               values, [&](const Row& row) { seq = row.integer(0); });
        insertcontents(db, seq, submission);
        // Follows the insertion of the row, which it updates with the number of the change.
        markchanged(db, seq);
        return {id, name, at, at, static_cast<int>(submission.lines.size())};
    }

    static std::int64_t seqof(Connection& db, std::string_view id) {
        const Value values[] = {id};
        std::int64_t seq = 0;
        db.run("SELECT seq FROM submissions WHERE id = $1", values, [&](const Row& row) { seq = row.integer(0); });
        if (seq == 0) throw NotFound{std::string(id)};
        return seq;
    }

    // Numbers the change to the submission, and marks its lines as made by
    // it (a submission removed is no longer there to be marked).
    static void markchanged(Connection& db, std::int64_t seq) {
        const Value values[] = {seq};
        std::int64_t change = 0;
        db.run("INSERT INTO changes (submission) VALUES ($1) RETURNING change", values,
               [&](const Row& row) { change = row.integer(0); });
        // The number of the change becomes the version of the lines; linetexts() compares it to
        // refuse texts of lines replaced since a match.
        const Value marked[] = {seq, change};
        db.run("UPDATE submissions SET changed = $2 WHERE seq = $1", marked);
        // The numbers of the changes are kept, the changes themselves only
        // as far back as a service reads them (beyond, it reads all again).
        const Value oldest[] = {change - kKeptChanges};
        // With change 100001 this deletes number 1 and keeps 2 to 100001. An index that holds
        // change 1 is then exactly 100000 behind and still finds all it lacks, which is the limit
        // bringup() tests. The newest change always stays, so MAX(change) never falls.
        db.run("DELETE FROM changes WHERE change <= $1", oldest);
    }

    // Brings the index of lines up to the last change this transaction sees:
    // everything at first, and then the submissions changed since, unless
    // so many changed that reading all again is cheaper.
    void bringup(Connection& db) {
        std::int64_t latest = 0;
        db.run("SELECT COALESCE(MAX(change), 0) FROM changes", {}, [&](const Row& row) { latest = row.integer(0); });
        // The usual case, answered without the lock. The index may be ahead of this transaction
        // when another thread saw a later change. A new index stands at -1, so it is filled even
        // if no change was ever recorded and `latest` is 0.
        if (index_.version() >= latest) return;
        const std::lock_guard one(bringingup_);
        // Asked again under the lock, since the thread waited for may have done the work already.
        const std::int64_t held = index_.version();
        if (held >= latest) return;
        std::vector<std::int64_t> changed;
        // Further behind than the changes kept, some would be missing from the table and the index
        // would silently keep stale lines.
        const bool recent = held >= 0 && latest - held <= kKeptChanges;
        if (recent) {
            const Value since[] = {held, latest};
            // A submission changed several times is named once: its present state is what gets
            // read, not the steps to it.
            db.run("SELECT DISTINCT submission FROM changes WHERE change > $1 AND change <= $2", since,
                   [&](const Row& row) { changed.push_back(row.integer(0)); });
        }
        LineIndex::Batch batch;
        // Up to 1000 changed submissions are read by number; from 1001 on, everything is.
        if (!recent || changed.size() > kMostChangedRead) {
            readall(db, batch);
            index_.fill(latest, std::move(batch));
        } else {
            readsome(db, changed, batch);
            // `changed` goes along with the batch because a removed submission has no rows to
            // read: being named but absent from the batch is what removes it.
            index_.update(latest, changed, std::move(batch));
        }
    }

    // The columns the index takes of a submission and of a line, and their readers.
    static std::string indexedsubmission() { return "s.seq, s.changed, " + infocolumns("s"); }
    // The reader holds a reference to the batch, which must outlive it.
    static auto addsubmission(LineIndex::Batch& batch) {
        return [&batch](const Row& row) {
            batch.add({row.integer(0), row.integer(1), std::make_shared<const SubmissionInfo>(readinfo(row, 2))});
        };
    }
    static std::string indexedline() { return "s.submission, " + linecolumns("s", false); }
    static auto addline(LineIndex::Batch& batch) {
        // One DataLine serves all rows of the statement. Its text is never filled, as
        // indexedline() does not select it. Column 0 is the submission's number, so the line
        // starts at column 1.
        return [&batch, line = DataLine()](const Row& row) mutable {
            readline(row, 1, line, false);
            batch.addline(row.integer(0), line);
        };
    }

    // Every submission, and the lines of so many submissions at a time:
    // PostgreSQL's client holds a whole result in memory.
    static void readall(Connection& db, LineIndex::Batch& batch) {
        // The submissions go into the batch before any line, as the batch asks of its callers.
        std::vector<std::int64_t> seqs;
        const auto add = addsubmission(batch);
        db.run("SELECT " + indexedsubmission() + " FROM submissions s ORDER BY s.seq", {}, [&](const Row& row) {
            seqs.push_back(row.integer(0));
            add(row);
        });
        for (std::size_t first = 0; first < seqs.size(); first += kSubmissionsReadAtOnce) {
            // The list is in ascending order, so its first and last numbers bound a group: 1200
            // submissions are read as places 0 to 499, 500 to 999 and 1000 to 1199. Numbers
            // missing between them do no harm.
            const std::size_t last = std::min(seqs.size(), first + kSubmissionsReadAtOnce) - 1;
            const Value range[] = {seqs[first], seqs[last]};
            db.run("SELECT " + indexedline() + " FROM lines s WHERE s.submission >= $1 AND s.submission <= $2",
                   range, addline(batch));
        }
    }

    // The submissions numbered `seqs` that are still there, and their lines.
    static void readsome(Connection& db, std::span<const std::int64_t> seqs, LineIndex::Batch& batch) {
        // Sent as one JSON array, such as [3,8], so that the statement's text is the same for any
        // number of submissions and it is prepared once.
        std::string list = "[";
        for (const std::int64_t seq : seqs) list += (list.size() > 1 ? "," : "") + std::to_string(seq);
        list += ']';
        const Value values[] = {std::string_view(list)};
        const std::string among = " FROM " + numbersin(db.dialect()) + " CROSS JOIN ";
        db.run("SELECT " + indexedsubmission() + among + "submissions s WHERE s.seq = CAST(j.value AS BIGINT)", values,
               addsubmission(batch));
        db.run("SELECT " + indexedline() + among + "lines s WHERE s.submission = CAST(j.value AS BIGINT)", values,
               addline(batch));
    }

    static void deletecontents(Connection& db, std::int64_t seq) {
        const Value values[] = {seq};
        // Must run while the lines are still there, since it counts them: a code with 10 lines, 3
        // of them in this submission, goes down to 7. A code left without lines keeps its row, at
        // 0.
        db.run("UPDATE codecounts SET lines = lines - (SELECT COUNT(*) FROM lines s WHERE s.submission = $1 AND "
               "s.code = codecounts.code) WHERE code IN (SELECT s.code FROM lines s WHERE s.submission = $1)",
               values);
        db.run("DELETE FROM placewords WHERE submission = $1", values);
        db.run("DELETE FROM lines WHERE submission = $1", values);
        db.run("DELETE FROM headerlines WHERE submission = $1", values);
    }

    // Stores header, lines, counts and place words with four statements, whatever the number of
    // lines. It expects no earlier contents under this number: replace() deletes them first.
    static void insertcontents(Connection& db, std::int64_t seq, const NewSubmission& submission) {
        const Dialect dialect = db.dialect();
        JsonRows header;
        for (std::size_t i = 0; i < submission.header.size(); ++i) {
            const HeaderLine& line = submission.header[i];
            header.row();
            // The place in the list is stored because find() sorts by it to give the header back
            // in its order.
            header.field("ordinal", static_cast<std::int64_t>(i));
            header.field("kind", std::string_view(&line.type, 1));
            header.field("text", line.text);
            header.field("shown", line.shown ? 1 : 0);
        }
        JsonRows lines, words;
        matching::RankingKey folded;
        for (const DataLine& line : submission.lines) {
            // Folds the surname and place words of this line, replacing those of the line before;
            // they are copied into the JSON before the next round.
            folded.assign(line);
            lines.row();
            lines.field("line", line.line);
            lines.field("code", line.code);
            // The span of years is stored beside the line's own earliest and latest because
            // searches by year compare with it.
            lines.field("lowyear", line.key().firstyear());
            lines.field("highyear", line.key().lastyear());
            lines.field("earliest", line.earliest);
            lines.field("latest", line.latest);
            lines.field("earlylevel", line.earlylevel);
            lines.field("latelevel", line.latelevel);
            lines.field("surname", line.surname);
            lines.field("folded", folded.surname());
            lines.field("earlyplace", line.earlyplace);
            lines.field("lateplace", line.lateplace);
            lines.field("text", line.text);
            for (const std::string_view word : folded.placewords()) {
                words.row();
                words.field("line", line.line);
                words.field("word", word);
            }
        }
        // Kept in variables to the end of the method, as the bound values below are views of them.
        const std::string headerjson = header.done(), linesjson = lines.done(), wordsjson = words.done();

        const JsonSource h(dialect, "h", "$2", kHeaderFields);
        const Value headervalues[] = {seq, std::string_view(headerjson)};
        db.run("INSERT INTO headerlines (submission, ordinal, kind, text, shown) SELECT CAST($1 AS BIGINT), " +
                   h.column("ordinal") + ", " + h.column("kind") + ", " + h.column("text") + ", " + h.column("shown") +
                   " FROM " + h.from(),
               headervalues);

        const JsonSource l(dialect, "l", "$2", kLineFields);
        std::string names = "submission", selected = "CAST($1 AS BIGINT)";
        // Both lists grow from the same array, so a column and the expression that fills it cannot
        // get out of step.
        for (const JsonColumn& field : kLineFields) {
            names.append(", ").append(field.name);
            selected.append(", ").append(l.column(field.name));
        }
        const Value linevalues[] = {seq, std::string_view(linesjson)};
        db.run("INSERT INTO lines (" + names + ") SELECT " + selected + " FROM " + l.from(), linevalues);

        // Counts the lines just stored, so it must follow their insertion. A code already known
        // has the new count added, 7 + 3 = 10, and a new one gets a row. It is the counterpart of
        // the subtraction in deletecontents().
        db.run("INSERT INTO codecounts (code, lines) SELECT s.code, COUNT(*) FROM lines s WHERE s.submission = $1 "
               "GROUP BY s.code ON CONFLICT (code) DO UPDATE SET lines = codecounts.lines + excluded.lines",
               std::span(linevalues, 1));

        // Goes in after the lines, because a word refers to its line by the lineid the database
        // gave on insertion; the join finds it by submission and line number. The table takes a
        // word once for a line, so a repeated pair would fail the whole transaction.
        const JsonSource w(dialect, "w", "$2", kWordFields);
        const Value wordvalues[] = {seq, std::string_view(wordsjson)};
        // CROSS JOIN: SQLite then reads the words once and finds each word's line.
        db.run("INSERT INTO placewords (word, lineid, submission) SELECT " + w.column("word") +
                   ", s.lineid, s.submission FROM " + w.from() +
                   " CROSS JOIN lines s WHERE s.submission = $1 AND s.line = " + w.column("line"),
               wordvalues);
    }

    static LinePage findlines(Connection& db, const LineSearch& search) {
        // Collects the conditions for both statements, the count and the page. They bind views
        // into `folded` and `code`, which therefore live to the end of the method.
        Conditions where;
        // The terms folded as the stored lines are.
        DataLine terms;
        terms.surname = cleantext(trimmed(search.surname));
        terms.earlyplace = cleantext(search.place);
        const matching::RankingKey folded(terms);
        if (!folded.surname().empty()) where.add("s.folded = ?", folded.surname());
        const std::string code = soundexof(trimmed(search.soundex));
        if (!code.empty()) where.add("s.code = ?", std::string_view(code));
        std::vector<std::string_view> words = folded.placewords();
        // Words beyond the fourth are ignored, which can widen the result but not lose a line.
        // Each word is a condition of its own, so a line must have them all, in either of its
        // places.
        words.resize(std::min(words.size(), kMostPlaceWords));
        for (const std::string_view word : words)
            where.add("s.lineid IN (SELECT p.lineid FROM placewords p WHERE p.word = ?)", std::string_view(word));
        // Together the two tests ask whether the spans overlap: for 1850 to 1860, a line covering
        // 1845 to 1852 is found, as 1852 >= 1850 and 1845 <= 1860. A line without years has 0 and
        // is left out as soon as either bound is given.
        if (search.from > 0) where.add("s.lowyear > 0 AND s.highyear >= ?", std::int64_t{search.from});
        if (search.to > 0) where.add("s.lowyear > 0 AND s.lowyear <= ?", std::int64_t{search.to});

        LinePage found;
        const auto total = [&](const Row& row) { found.total = static_cast<std::uint64_t>(row.integer(0)); };
        // Each condition binds one value, so a single value together with a code means that the
        // code is the one condition, and the kept count is the exact total.
        if (!code.empty() && where.values().size() == 1) {
            // By code alone: a common code's lines are not counted one by one.
            db.run("SELECT COALESCE(SUM(lines), 0) FROM codecounts WHERE code = $1", where.values(), total);
        } else {
            db.run("SELECT COUNT(*) FROM lines s" + where.where(), where.values(), total);
        }
        // Guards the subtraction, which is unsigned and would wrap for a page past the end. With
        // 120 lines, offset 100 and limit 50, room is made for 20.
        if (found.total > search.paging.offset) {
            const std::uint64_t rest = found.total - search.paging.offset;
            found.lines.reserve(search.paging.limit == 0 ? rest : std::min<std::uint64_t>(rest, search.paging.limit));
        }
        // Bound after the count has run: that statement has no place for these two parameters, and
        // their numbers follow those of the conditions.
        const std::string limit = where.parameter(aslimit(search.paging.limit));
        const std::string offset = where.parameter(asnumber(search.paging.offset));
        // On SQLite the id and name from the index that holds them, a few
        // pages in all, not from the table's pages, one for each submission.
        const std::string submissions =
            db.dialect() == Dialect::Sqlite ? "submissions sub INDEXED BY submissions_shown" : "submissions sub";
        db.run("SELECT sub.id, sub.name, " + linecolumns("s") + " FROM lines s JOIN " + submissions +
                   " ON sub.seq = s.submission" + where.where() +
                   " ORDER BY s.submission, s.line LIMIT " + limit + " OFFSET " + offset,
               where.values(), [&](const Row& row) {
                   // The lines of the page are views, and a row's text is gone once the statement
                   // ends, so each text is kept with the page that is returned.
                   const auto kept = [&](std::string_view text) { return found.texts.keep(text); };
                   FoundLine& line = found.lines.emplace_back();
                   line.id = kept(row.text(0));
                   line.name = kept(row.text(1));
                   readline(row, 2, line.line, kept);
               });
        return found;
    }

    // Returns a part of the same text, so the result lives no longer than what was passed in.
    static std::string_view trimmed(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return text;
    }

    // A code as written, its letter in either case, or the code of a surname.
    static std::string soundexof(std::string_view text) {
        // Nothing asked gives no code, and findlines() then adds no condition for it.
        if (text.empty()) return {};
        std::string code(text);
        // Only a text of four characters can be a code, so b620 becomes B620 while a longer name
        // keeps its letters as typed.
        if (code.size() == 4 && code[0] >= 'a' && code[0] <= 'z') code[0] = static_cast<char>(code[0] - 'a' + 'A');
        if (matching::writtencode(code)) return code;
        int lost = 0;
        // What is not a written code is taken as a surname, so a search may give either one. The
        // conversion from UTF-8 is there because the coding of surnames works on code page 437.
        return surnames::surnamesoundex(platform::tocp437(code, platform::Charset::Utf8, lost));
    }

    // Beyond so many submissions changed, all lines are read again.
    static constexpr std::size_t kMostChangedRead = 1000;
    // So many of the last changes are kept in the database.
    static constexpr std::int64_t kKeptChanges = 100'000;
    // The lines of so many submissions are read in one statement when all are read.
    static constexpr std::size_t kSubmissionsReadAtOnce = 500;

    // Also bounds the retries in transaction(), so it must be the number the pool was given.
    std::size_t connections_;  // at most, in the pool
    ConnectionPool pool_;
    LineIndex index_;
    std::mutex bringingup_;  // one thread reads the changes, the others wait for it
};

}  // namespace

// Opens a connection and migrates the schema before it returns, so it throws when the database
// cannot be reached or is newer than the program.
std::unique_ptr<Store> makesqlstore(ConnectionPool::Opener opener, std::size_t connections) {
    return std::make_unique<SqlStore>(std::move(opener), connections);
}

}  // namespace ttafel::collection
