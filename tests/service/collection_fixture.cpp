/*
 * Gives each test an empty store on the back end it names, and skips the PostgreSQL half of a
 * suite, with the reason, where no shared cluster can be had.
 */
#include "service/collection_fixture.h"

#include "collection/postgres_cluster.h"

namespace ttafel::testing {

std::string backendname(Backend backend) { return backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"; }

void OnEachBackend::SetUp() {
    std::string whynot;
    if (GetParam() == Backend::Postgres && !PostgresCluster::shared(&whynot)) GTEST_SKIP() << whynot;
}

Collection::Collection(Backend backend) {
    if (backend == Backend::Postgres) {
        PostgresCluster* cluster = PostgresCluster::shared(nullptr);
        where = cluster ? cluster->newdatabase() : "";
    } else {
        where = (folder.path / "collection.sqlite").string();
    }
    auto opened = collection::openstore(where);
    if (auto* error = std::get_if<collection::StoreError>(&opened)) {
        // A constructor has no result to return, so a failed opening is recorded against the
        // running test and store stays null.
        ADD_FAILURE() << "cannot open " << where << ": " << error->message;
        return;
    }
    store = std::move(std::get<std::unique_ptr<collection::Store>>(opened));
}

}  // namespace ttafel::testing
