#include "collection/sql_store.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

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
    JsonRows() : text_("[") {}
    void row() { text_ += text_.size() == 1 ? "{" : "},{"; first_ = true; }
    void field(std::string_view name, std::int64_t value) { key(name); text_ += std::to_string(value); }
    // Without NUL, which neither back end keeps in a text.
    void field(std::string_view name, std::string_view value) { key(name); text_ += jsonstring(cleantext(value)); }
    std::string done() { return text_ + (text_.size() == 1 ? "]" : "}]"); }

private:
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

class JsonSource {
public:
    JsonSource(Dialect dialect, std::string_view alias, std::string_view parameter,
               std::span<const JsonColumn> columns)
        : dialect_(dialect), alias_(alias) {
        if (dialect == Dialect::Sqlite) {
            from_ = "json_each(" + std::string(parameter) + ") " + alias_;
            return;
        }
        from_ = "json_to_recordset(CAST(" + std::string(parameter) + " AS json)) AS " + alias_ + " (";
        for (const JsonColumn& column : columns) {
            if (from_.back() != '(') from_ += ", ";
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
constexpr JsonColumn kLineFields[] = {
    {"line", "INTEGER"},     {"code", "TEXT"},    {"lowyear", "INTEGER"},   {"highyear", "INTEGER"},
    {"earliest", "INTEGER"}, {"latest", "INTEGER"}, {"earlylevel", "INTEGER"}, {"latelevel", "INTEGER"},
    {"surname", "TEXT"},     {"folded", "TEXT"},  {"earlyplace", "TEXT"},   {"lateplace", "TEXT"},
    {"text", "TEXT"}};
constexpr JsonColumn kWordFields[] = {{"line", "INTEGER"}, {"word", "TEXT"}};
constexpr JsonColumn kSpanFields[] = {{"code", "TEXT"}, {"lowyear", "INTEGER"}, {"highyear", "INTEGER"}};

// Place words a search looks for; each kind of search is a statement kept
// prepared, so their number is bounded.
constexpr std::size_t kMostPlaceWords = 4;

bool writtencode(std::string_view code) {
    return code.size() == 4 && code[0] >= 'A' && code[0] <= 'Z' &&
           std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
constexpr int kInfoColumns = 5;

SubmissionInfo readinfo(const Row& row, int first) {
    return {std::string(row.text(first)), std::string(row.text(first + 1)), row.integer(first + 2),
            row.integer(first + 3), static_cast<int>(row.integer(first + 4))};
}

std::string linecolumns(std::string_view table) {
    std::string out;
    for (std::string_view column : {"line", "code", "earliest", "latest", "earlylevel", "latelevel", "surname",
                                    "earlyplace", "lateplace", "text"}) {
        if (!out.empty()) out += ", ";
        out.append(table).append(".").append(column);
    }
    return out;
}

DataLine readline(const Row& row, int first) {
    DataLine line;
    line.line = static_cast<int>(row.integer(first));
    line.code = row.text(first + 1);
    line.earliest = static_cast<int>(row.integer(first + 2));
    line.latest = static_cast<int>(row.integer(first + 3));
    line.earlylevel = static_cast<int>(row.integer(first + 4));
    line.latelevel = static_cast<int>(row.integer(first + 5));
    line.surname = row.text(first + 6);
    line.earlyplace = row.text(first + 7);
    line.lateplace = row.text(first + 8);
    line.text = row.text(first + 9);
    return line;
}

// The span of the years of my lines with one code, widened by the slack.
struct YearSpan {
    std::int64_t low = 0, high = 0;
};
// The span of a line without years when undated lines are asked for.
constexpr YearSpan kAnyYear = {-1000000, 1000000};

// Whether the years of stored line x meet the span of my code m; those
// without years meet it when undated lines are asked for.
std::string meetsspan(bool undated) {
    const std::string dated = "(x.lowyear > 0 AND x.lowyear <= m.highyear AND m.lowyear <= x.highyear)";
    return undated ? "(" + dated + " OR x.lowyear = 0)" : dated;
}

// Where a candidate line belongs: its submission and line, and where it was read.
struct Place {
    std::int64_t submission;
    int line;
    std::uint32_t index;
};

// Moves each line to its place, the lines at `order[i].index` to i, in the
// room they are in: no second copy of all the lines is made.
void putinorder(std::vector<Candidates::Line>& lines, const std::vector<Place>& order) {
    std::vector<bool> placed(lines.size());
    for (std::size_t start = 0; start < lines.size(); ++start) {
        if (placed[start]) continue;
        Candidates::Line held = std::move(lines[start]);
        std::size_t to = start;
        for (std::size_t from = order[to].index; from != start; from = order[to].index) {
            lines[to] = std::move(lines[from]);
            placed[to] = true;
            to = from;
        }
        lines[to] = std::move(held);
        placed[to] = true;
    }
}

StoreError storeerror(const DatabaseError& error) {
    return {error.unavailable ? StoreError::Kind::Unavailable : StoreError::Kind::Failed, error.what()};
}

StoreError notfound(std::string_view id) {
    return {StoreError::Kind::NotFound, "no submission has the id " + std::string(id)};
}

struct NotFound {
    std::string id;
};

// A WHERE clause of conditions that are there or not, with the parameters
// they bind, numbered as they come.
class Conditions {
public:
    // `condition` writes its parameter as `?`.
    void add(std::string_view condition, Value value) {
        std::string numbered(condition);
        const std::size_t at = numbered.find('?');
        values_.push_back(value);
        numbered.replace(at, 1, "$" + std::to_string(values_.size()));
        where_ += (where_.empty() ? " WHERE " : " AND ") + numbered;
    }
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
    SqlStore(ConnectionPool::Opener opener, std::size_t connections) : pool_(std::move(opener), connections) {
        migrate(*pool_.take());
    }

    StoreResult<SubmissionInfo> add(const NewSubmission& submission, std::string_view tokenhash) override {
        return writing([&](Connection& db) { return insert(db, submission, tokenhash); });
    }

    StoreResult<std::vector<SubmissionInfo>> addall(std::span<const NewSubmission> submissions,
                                                    std::span<const std::string> tokenhashes) override {
        if (submissions.size() != tokenhashes.size())
            return StoreError{StoreError::Kind::Failed, "each submission wants the hash of its token"};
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
            deletecontents(db, seq);
            insertcontents(db, seq, submission);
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
            const std::int64_t seq = seqof(db, id);
            deletecontents(db, seq);
            const Value values[] = {seq};
            db.run("DELETE FROM messages WHERE submission = $1", values);
            db.run("DELETE FROM submissions WHERE seq = $1", values);
            return Done{};
        });
    }

    StoreResult<Submission> find(std::string_view id, Access access) override {
        return reading([&](Connection& db) {
            const Value byid[] = {id};
            Submission found;
            std::int64_t seq = 0;
            const std::string bytes = access == Access::Private ? "s.bytes" : "''";
            db.run("SELECT seq, " + infocolumns("s") + ", " + bytes + " FROM submissions s WHERE s.id = $1", byid,
                   [&](const Row& row) {
                       seq = row.integer(0);
                       found.info = readinfo(row, 1);
                       if (access == Access::Private) found.bytes = row.text(1 + kInfoColumns);
                   });
            if (seq == 0) throw NotFound{std::string(id)};
            const Value byseq[] = {seq};
            db.run(std::string("SELECT kind, text, shown FROM headerlines WHERE submission = $1") +
                       (access == Access::Public ? " AND shown = 1" : "") + " ORDER BY ordinal",
                   byseq, [&](const Row& row) {
                       const std::string_view kind = row.text(0);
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
            db.run("SELECT COUNT(*) FROM submissions", {},
                   [&](const Row& row) { found.total = static_cast<std::uint64_t>(row.integer(0)); });
            return found;
        });
    }

    StoreResult<Candidates> candidates(const CandidateQuery& query) override {
        return reading([&](Connection& db) { return findcandidates(db, query); });
    }

    StoreResult<LinePage> searchlines(const LineSearch& search) override {
        return reading([&](Connection& db) { return findlines(db, search); });
    }

    StoreResult<std::string> secret(std::string_view name, std::string_view fresh) override {
        return writing([&](Connection& db) {
            const Value values[] = {name, fresh};
            db.run("INSERT INTO secrets (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING", values);
            std::string kept;
            db.run("SELECT value FROM secrets WHERE name = $1", {values, 1},
                   [&](const Row& row) { kept = row.text(0); });
            return kept;
        });
    }

    StoreResult<Done> addmessage(std::string_view id, const Message& message) override {
        return writing([&](Connection& db) {
            const std::string from = cleantext(message.from), text = cleantext(message.text);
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

    template <class Work>
    Outcome<Work> transaction(void (Connection::*begin)(), Work work) {
        try {
            ConnectionPool::Lease db = pool_.take();
            try {
                ((*db).*begin)();
                auto result = work(*db);
                db->commit();
                return result;
            } catch (...) {
                db->rollback();
                throw;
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
        return transaction(&Connection::beginwrite, work);
    }
    template <class Work>
    Outcome<Work> reading(Work work) {
        return transaction(&Connection::beginread, work);
    }

    static SubmissionInfo insert(Connection& db, const NewSubmission& submission, std::string_view tokenhash) {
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
        return {id, name, at, at, static_cast<int>(submission.lines.size())};
    }

    static std::int64_t seqof(Connection& db, std::string_view id) {
        const Value values[] = {id};
        std::int64_t seq = 0;
        db.run("SELECT seq FROM submissions WHERE id = $1", values, [&](const Row& row) { seq = row.integer(0); });
        if (seq == 0) throw NotFound{std::string(id)};
        return seq;
    }

    static void deletecontents(Connection& db, std::int64_t seq) {
        const Value values[] = {seq};
        db.run("UPDATE codecounts SET lines = lines - (SELECT COUNT(*) FROM lines s WHERE s.submission = $1 AND "
               "s.code = codecounts.code) WHERE code IN (SELECT s.code FROM lines s WHERE s.submission = $1)",
               values);
        db.run("DELETE FROM placewords WHERE submission = $1", values);
        db.run("DELETE FROM lines WHERE submission = $1", values);
        db.run("DELETE FROM headerlines WHERE submission = $1", values);
    }

    static void insertcontents(Connection& db, std::int64_t seq, const NewSubmission& submission) {
        const Dialect dialect = db.dialect();
        JsonRows header;
        for (std::size_t i = 0; i < submission.header.size(); ++i) {
            const HeaderLine& line = submission.header[i];
            header.row();
            header.field("ordinal", static_cast<std::int64_t>(i));
            header.field("kind", std::string_view(&line.type, 1));
            header.field("text", line.text);
            header.field("shown", line.shown ? 1 : 0);
        }
        JsonRows lines, words;
        matching::RankingKey folded;
        for (const DataLine& line : submission.lines) {
            folded.assign(line);
            lines.row();
            lines.field("line", line.line);
            lines.field("code", line.code);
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
        const std::string headerjson = header.done(), linesjson = lines.done(), wordsjson = words.done();

        const JsonSource h(dialect, "h", "$2", kHeaderFields);
        const Value headervalues[] = {seq, std::string_view(headerjson)};
        db.run("INSERT INTO headerlines (submission, ordinal, kind, text, shown) SELECT CAST($1 AS BIGINT), " +
                   h.column("ordinal") + ", " + h.column("kind") + ", " + h.column("text") + ", " + h.column("shown") +
                   " FROM " + h.from(),
               headervalues);

        const JsonSource l(dialect, "l", "$2", kLineFields);
        std::string names = "submission", selected = "CAST($1 AS BIGINT)";
        for (const JsonColumn& field : kLineFields) {
            names.append(", ").append(field.name);
            selected.append(", ").append(l.column(field.name));
        }
        const Value linevalues[] = {seq, std::string_view(linesjson)};
        db.run("INSERT INTO lines (" + names + ") SELECT " + selected + " FROM " + l.from(), linevalues);

        db.run("INSERT INTO codecounts (code, lines) SELECT s.code, COUNT(*) FROM lines s WHERE s.submission = $1 "
               "GROUP BY s.code ON CONFLICT (code) DO UPDATE SET lines = codecounts.lines + excluded.lines",
               std::span(linevalues, 1));

        const JsonSource w(dialect, "w", "$2", kWordFields);
        const Value wordvalues[] = {seq, std::string_view(wordsjson)};
        // CROSS JOIN: SQLite then reads the words once and finds each word's line.
        db.run("INSERT INTO placewords (word, lineid, submission) SELECT " + w.column("word") +
                   ", s.lineid, s.submission FROM " + w.from() +
                   " CROSS JOIN lines s WHERE s.submission = $1 AND s.line = " + w.column("line"),
               wordvalues);
    }

    // The codes of my lines with the spans of their years, as rows code,
    // lowyear, highyear of the source `mine` in parameter $1.
    static std::string minesource(Dialect dialect) {
        const JsonSource m(dialect, "k", "$1", kSpanFields);
        // Materialised: read from the document once, not for each stored line compared.
        return "WITH mine AS MATERIALIZED (SELECT " + m.column("code") + " AS code, " + m.column("lowyear") + " AS lowyear, " +
               m.column("highyear") + " AS highyear FROM " + m.from() + ") ";
    }

    static Candidates findcandidates(Connection& db, const CandidateQuery& query) {
        Candidates found;
        const std::int64_t excluded = query.excluded.empty() ? 0 : seqof(db, query.excluded);
        const std::map<std::string, YearSpan> spans = codespans(query);
        if (spans.empty()) return found;
        const std::string spansjson = asjson(spans, [](const std::string&) { return true; });

        // For each code, the first of the stored lines that meet its span,
        // in submission and line order, read from the code's index.
        const Dialect dialect = db.dialect();
        const std::string meets = meetsspan(query.rules.undated);
        std::string statement;
        if (dialect == Dialect::Sqlite) {
            // Without a join on a subquery that has a limit: for each code,
            // the last line within the cap, as submission * 2^32 + line
            // (unique, as lines are within a submission), and then the
            // lines that meet the span up to it, all from the code's index.
            statement = minesource(dialect) +
                        ", bounds AS MATERIALIZED (SELECT m.code, m.lowyear, m.highyear, COALESCE((SELECT "
                        "x.submission * 4294967296 + x.line FROM lines x WHERE x.code = m.code AND "
                        "x.submission <> $2 AND " + meets +
                        " ORDER BY x.submission, x.line LIMIT 1 OFFSET $3 - 1), 9223372036854775807) AS last "
                        "FROM mine m) SELECT x.submission, " + linecolumns("x") +
                        " FROM bounds m CROSS JOIN lines x WHERE x.code = m.code AND x.submission <> $2 AND " +
                        meets + " AND x.submission <= (m.last >> 32) AND x.submission * 4294967296 + x.line <= m.last";
        } else {
            // Each line's columns where the code's index finds it: not its
            // id, and then the line again by its id.
            statement = minesource(dialect) + "SELECT c.submission, " + linecolumns("c") +
                        " FROM mine m CROSS JOIN LATERAL (SELECT x.submission, " + linecolumns("x") +
                        " FROM lines x WHERE x.code = m.code AND x.submission <> $2 AND " + meets +
                        " ORDER BY x.submission, x.line LIMIT $3) c";
        }
        const Value values[] = {std::string_view(spansjson), excluded, aslimit(query.percode)};
        // Put in order here, and their submissions read once each: cheaper
        // than the database's sort of the rows with all their columns.
        std::vector<Place> places;
        std::vector<Candidates::Line>& lines = found.lines;
        db.run(statement, values, [&](const Row& row) {
            lines.push_back({0, readline(row, 1)});
            places.push_back({row.integer(0), lines.back().line.line, static_cast<std::uint32_t>(places.size())});
        });
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            return a.submission != b.submission ? a.submission < b.submission : a.line < b.line;
        });
        putinorder(lines, places);
        // The submissions as a JSON array of their numbers.
        std::string seqs = "[";
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (i > 0 && places[i].submission == places[i - 1].submission) continue;
            if (seqs.size() > 1) seqs += ',';
            seqs += std::to_string(places[i].submission);
        }
        seqs += ']';
        // On SQLite from the index that holds what is shown of them, not
        // from the table's pages, among the bytes of the files.
        const std::string from = dialect == Dialect::Sqlite
                                     ? "json_each($1) j CROSS JOIN submissions s INDEXED BY submissions_shown"
                                     : "json_array_elements_text(CAST($1 AS json)) AS j (value) CROSS JOIN submissions s";
        const Value seqvalues[] = {std::string_view(seqs)};
        db.run("SELECT " + infocolumns("s") + " FROM " + from + " WHERE s.seq = CAST(j.value AS BIGINT) ORDER BY s.seq",
               seqvalues, [&](const Row& row) { found.submissions.push_back(readinfo(row, 0)); });
        std::map<std::string, std::uint64_t> taken;
        std::uint32_t submission = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (i > 0 && places[i].submission != places[i - 1].submission) ++submission;
            lines[i].submission = submission;
            ++taken[lines[i].line.code];
        }
        if (query.percode == 0) return found;

        // How many lines of the codes that reached the cap were not looked
        // at: from the counts of the codes, so a common code's lines are not
        // counted one by one.
        const std::string fulljson =
            asjson(spans, [&](const std::string& code) { return taken[code] >= query.percode; });
        if (fulljson == "[]") return found;
        const Value countvalues[] = {std::string_view(fulljson), excluded};
        db.run(minesource(dialect) +
                   "SELECT m.code, n.lines - (SELECT COUNT(*) FROM lines x WHERE x.code = m.code AND "
                   "x.submission = $2) FROM mine m JOIN codecounts n ON n.code = m.code ORDER BY m.code",
               countvalues, [&](const Row& row) {
                   const std::string code(row.text(0));
                   found.leftout.push_back({code, static_cast<std::uint64_t>(row.integer(1)) - taken[code]});
               });
        return found;
    }

    // The years of my lines with each code, widened by the slack: only the
    // codes of lines that can match under the rules.
    static std::map<std::string, YearSpan> codespans(const CandidateQuery& query) {
        std::map<std::string, YearSpan> spans;
        for (const matching::LineKey& key : query.mine) {
            if (!writtencode(key.code) || (!key.dated() && !query.rules.undated)) continue;
            // A line without years meets every dated line.
            YearSpan years = key.dated() ? YearSpan{key.firstyear() - query.rules.slack,
                                                    key.lastyear() + query.rules.slack}
                                         : kAnyYear;
            const auto [at, added] = spans.emplace(std::string(key.code), years);
            if (!added) at->second = {std::min(at->second.low, years.low), std::max(at->second.high, years.high)};
        }
        return spans;
    }

    template <class Wanted>
    static std::string asjson(const std::map<std::string, YearSpan>& spans, Wanted wanted) {
        JsonRows rows;
        for (const auto& [code, years] : spans) {
            if (!wanted(code)) continue;
            rows.row();
            rows.field("code", code);
            rows.field("lowyear", years.low);
            rows.field("highyear", years.high);
        }
        return rows.done();
    }

    static LinePage findlines(Connection& db, const LineSearch& search) {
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
        words.resize(std::min(words.size(), kMostPlaceWords));
        for (const std::string_view word : words)
            where.add("s.lineid IN (SELECT p.lineid FROM placewords p WHERE p.word = ?)", std::string_view(word));
        if (search.from > 0) where.add("s.lowyear > 0 AND s.highyear >= ?", std::int64_t{search.from});
        if (search.to > 0) where.add("s.lowyear > 0 AND s.lowyear <= ?", std::int64_t{search.to});

        LinePage found;
        const auto total = [&](const Row& row) { found.total = static_cast<std::uint64_t>(row.integer(0)); };
        if (!code.empty() && where.values().size() == 1) {
            // By code alone: a common code's lines are not counted one by one.
            db.run("SELECT COALESCE(SUM(lines), 0) FROM codecounts WHERE code = $1", where.values(), total);
        } else {
            db.run("SELECT COUNT(*) FROM lines s" + where.where(), where.values(), total);
        }
        const std::string limit = where.parameter(aslimit(search.paging.limit));
        const std::string offset = where.parameter(asnumber(search.paging.offset));
        db.run("SELECT sub.id, sub.name, " + linecolumns("s") +
                   " FROM lines s JOIN submissions sub ON sub.seq = s.submission" + where.where() +
                   " ORDER BY s.submission, s.line LIMIT " + limit + " OFFSET " + offset,
               where.values(), [&](const Row& row) {
                   found.lines.push_back({std::string(row.text(0)), std::string(row.text(1)), readline(row, 2)});
               });
        return found;
    }

    static std::string_view trimmed(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return text;
    }

    // A code as written, its letter in either case, or the code of a surname.
    static std::string soundexof(std::string_view text) {
        if (text.empty()) return {};
        std::string code(text);
        if (code.size() == 4 && code[0] >= 'a' && code[0] <= 'z') code[0] = static_cast<char>(code[0] - 'a' + 'A');
        if (writtencode(code)) return code;
        int lost = 0;
        return surnames::surnamesoundex(platform::tocp437(code, platform::Charset::Utf8, lost));
    }

    ConnectionPool pool_;
};

}  // namespace

std::unique_ptr<Store> makesqlstore(ConnectionPool::Opener opener, std::size_t connections) {
    return std::make_unique<SqlStore>(std::move(opener), connections);
}

}  // namespace ttafel::collection
