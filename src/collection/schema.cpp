#include "collection/schema.h"

#include <array>
#include <optional>

namespace ttafel::collection {

namespace {

// Each version of the schema, written for both dialects: only the types of
// keys (@KEY) and bytes (@BYTES) differ.
//
// Submissions are numbered in the order they came (seq), which is the order
// of their matches; `id` is their public name. Years: lowyear and highyear
// are the span a line covers (one year when only one is known), 0 when it
// has none. Place words are the folded words of both places.
constexpr std::string_view kVersion1 = R"(
CREATE TABLE submissions (
    seq @KEY,
    id TEXT NOT NULL UNIQUE,
    tokenhash TEXT NOT NULL,
    name TEXT NOT NULL,
    submitted BIGINT NOT NULL,
    replaced BIGINT NOT NULL,
    linecount INTEGER NOT NULL,
    bytes @BYTES NOT NULL
);
CREATE TABLE headerlines (
    submission BIGINT NOT NULL REFERENCES submissions (seq),
    ordinal INTEGER NOT NULL,
    kind TEXT NOT NULL,
    text TEXT NOT NULL,
    shown INTEGER NOT NULL,
    PRIMARY KEY (submission, ordinal)
);
CREATE TABLE lines (
    lineid @KEY,
    submission BIGINT NOT NULL REFERENCES submissions (seq),
    line INTEGER NOT NULL,
    code TEXT NOT NULL,
    lowyear INTEGER NOT NULL,
    highyear INTEGER NOT NULL,
    earliest INTEGER NOT NULL,
    latest INTEGER NOT NULL,
    earlylevel INTEGER NOT NULL,
    latelevel INTEGER NOT NULL,
    surname TEXT NOT NULL,
    folded TEXT NOT NULL,
    earlyplace TEXT NOT NULL,
    lateplace TEXT NOT NULL,
    text TEXT NOT NULL,
    UNIQUE (submission, line)
);
CREATE INDEX lines_by_code ON lines (code, submission, line, lowyear, highyear);
CREATE INDEX lines_by_surname ON lines (folded, submission, line);
CREATE TABLE placewords (
    word TEXT NOT NULL,
    lineid BIGINT NOT NULL,
    submission BIGINT NOT NULL REFERENCES submissions (seq),
    PRIMARY KEY (word, lineid)
);
CREATE INDEX placewords_by_submission ON placewords (submission);
)";

std::string indialect(std::string_view sql, Dialect dialect) {
    const auto replaceall = [](std::string text, std::string_view from, std::string_view to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const bool sqlite = dialect == Dialect::Sqlite;
    std::string out = replaceall(std::string(sql), "@KEY",
                                 sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    return replaceall(out, "@BYTES", sqlite ? "BLOB" : "BYTEA");
}

// How many lines each code has, kept with every change: the total of a
// search by code alone, without counting the lines of a common code.
constexpr std::string_view kVersion2 = R"(
CREATE TABLE codecounts (
    code TEXT PRIMARY KEY,
    lines BIGINT NOT NULL
);
INSERT INTO codecounts (code, lines) SELECT code, COUNT(*) FROM lines GROUP BY code;
)";

// The submitter's choices and messages, and the services' secrets.
constexpr std::string_view kVersion3 = R"(
ALTER TABLE submissions ADD COLUMN notices INTEGER NOT NULL DEFAULT 0;
ALTER TABLE submissions ADD COLUMN email TEXT NOT NULL DEFAULT '';
ALTER TABLE submissions ADD COLUMN lastvisit BIGINT NOT NULL DEFAULT 0;
CREATE TABLE messages (
    messageid @KEY,
    submission BIGINT NOT NULL REFERENCES submissions (seq),
    sent BIGINT NOT NULL,
    sender TEXT NOT NULL,
    text TEXT NOT NULL
);
CREATE INDEX messages_by_submission ON messages (submission, messageid);
CREATE TABLE secrets (
    name TEXT NOT NULL PRIMARY KEY,
    value TEXT NOT NULL
);
)";

// A match reads the first lines of each of my codes in submission and line
// order with every column, and the submissions they are in: on SQLite an
// index holds all of them, so that they are read from a few pages of the
// index in that order rather than by a seek into the table for each one.
// (The narrower index of codes stays for finding how far each code's lines
// are read.) PostgreSQL bounds an index's rows to a third of a page, which a
// long line exceeds: there they stay in the table.
constexpr std::string_view kVersion4Sqlite = R"(
CREATE INDEX IF NOT EXISTS lines_whole_by_code ON lines (code, submission, line, lowyear, highyear, earliest, latest, earlylevel,
                                                         latelevel, surname, earlyplace, lateplace, text);
CREATE INDEX IF NOT EXISTS submissions_shown ON submissions (seq, id, name, submitted, replaced, linecount);
)";

// Every change to a submission (added, replaced, removed), numbered in the
// order the writers made them, and the change that made each submission's
// lines what they are: each service holds the match keys of all lines in
// memory and brings them up to date from here, whichever service wrote.
constexpr std::string_view kVersion5 = R"(
CREATE TABLE changes (
    change @KEY,
    submission BIGINT NOT NULL
);
ALTER TABLE submissions ADD COLUMN changed BIGINT NOT NULL DEFAULT 0;
)";

// A step of the schema, or a step for one dialect only (nothing to do on the other).
struct Step {
    std::string_view sql;
    std::optional<Dialect> only;
};

constexpr std::array kSteps = {Step{kVersion1, {}}, Step{kVersion2, {}}, Step{kVersion3, {}},
                               Step{kVersion4Sqlite, Dialect::Sqlite}, Step{kVersion5, {}}};

}  // namespace

int schemaversion() { return static_cast<int>(kSteps.size()); }

void migrate(Connection& connection) {
    connection.beginwrite();
    try {
        connection.script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        std::int64_t version = 0;
        connection.run("SELECT COALESCE(MAX(version), 0) FROM schema_version", {},
                       [&](const Row& row) { version = row.integer(0); });
        if (version > schemaversion())
            throw DatabaseError("the collection's schema is of version " + std::to_string(version) +
                                ", newer than this program knows (" + std::to_string(schemaversion()) + ")");
        for (auto step = static_cast<std::size_t>(version); step < kSteps.size(); ++step) {
            const Step& next = kSteps[step];
            if (!next.only || *next.only == connection.dialect())
                connection.script(indialect(next.sql, connection.dialect()));
            const Value reached = static_cast<std::int64_t>(step + 1);
            connection.run("INSERT INTO schema_version (version) VALUES ($1)", {&reached, 1});
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

}  // namespace ttafel::collection
