#include "collection/store.h"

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

StoreResult<std::unique_ptr<Store>> openstore(std::string_view where) {
    const std::string place(where);
    try {
        if (ispostgres(where))
            return makesqlstore([place] { return openpostgres(place); }, kPostgresConnections);
        if (where.empty()) return StoreError{StoreError::Kind::Unavailable, "no database was named"};
        return makesqlstore([place] { return opensqlite(place); }, kSqliteConnections);
    } catch (const DatabaseError& error) {
        return StoreError{error.unavailable ? StoreError::Kind::Unavailable : StoreError::Kind::Failed, error.what()};
    }
}

}  // namespace ttafel::collection
