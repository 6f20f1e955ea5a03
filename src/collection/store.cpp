/*
 * Turns the place a caller names into an open store, PostgreSQL by its URL prefix and otherwise an
 * SQLite file, and reports database errors as a result value. It also copies texts into shared
 * blocks and line views into data lines.
 */
#include "collection/store.h"

#include <algorithm>

#include "collection/postgres_database.h"
#include "collection/sql_store.h"
#include "collection/sqlite_database.h"

namespace ttafel::collection {

namespace {

// Connections kept open at most: SQLite's cost little; a PostgreSQL server
// shares its own among all the services in front of it.
constexpr std::size_t kSqliteConnections = 32;
constexpr std::size_t kPostgresConnections = 16;

bool ispostgres(std::string_view where) {
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

}  // namespace

std::string_view KeptTexts::keep(std::string_view text) {
    constexpr std::size_t kBlock = 16 * 1024;
    if (text.empty()) return {};
    // A text never spans blocks: with 100 bytes left, one of 20000 gets its own block of 20000 and
    // the 100 go unused. Earlier blocks stay put, so views already returned remain valid.
    if (text.size() > left_) {
        left_ = std::max(kBlock, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(left_));
        next_ = blocks_.back().get();
    }
    const std::string_view kept(next_, text.size());
    std::copy(text.begin(), text.end(), next_);
    next_ += text.size();
    left_ -= text.size();
    return kept;
}

matching::DataLine LineView::copied() const {
    matching::DataLine out;
    out.line = line;
    out.text = text;
    out.code = code;
    out.earliest = earliest;
    out.latest = latest;
    out.earlylevel = earlylevel;
    out.latelevel = latelevel;
    out.surname = surname;
    out.earlyplace = earlyplace;
    out.lateplace = lateplace;
    return out;
}

StoreResult<std::unique_ptr<Store>> openstore(std::string_view where) {
    // The openers own this copy because the pool may call them after the caller's characters are
    // gone.
    const std::string place(where);
    try {
        if (ispostgres(where))
            return makesqlstore([place] { return openpostgres(place); }, kPostgresConnections);
        // SQLite would take an empty name for a private temporary database, separate for each
        // connection.
        if (where.empty()) return StoreError{StoreError::Kind::Unavailable, "no database was named"};
        return makesqlstore([place] { return opensqlite(place); }, kSqliteConnections);
    } catch (const DatabaseError& error) {
        // Other exceptions pass through to the caller.
        return StoreError{error.unavailable ? StoreError::Kind::Unavailable : StoreError::Kind::Failed, error.what()};
    }
}

}  // namespace ttafel::collection
