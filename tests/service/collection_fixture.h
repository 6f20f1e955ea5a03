#pragma once
// A new empty collection for the service's tests, on each back end the
// machine has: an SQLite file in a folder of the test's own, or a database
// on the tests' PostgreSQL server.
#include <memory>
#include <string>
#include <vector>

#include "collection/store.h"
#include "commands/temp_folder.h"

namespace ttafel::testing {

enum class Backend { Sqlite, Postgres };

// The back ends to run a test on: SQLite always, PostgreSQL when a server is
// to be had here.
std::vector<Backend> backends();
std::string backendname(Backend backend);

struct Collection {
    TempFolder folder;
    std::string where;  // what --db takes
    std::unique_ptr<collection::Store> store;

    explicit Collection(Backend backend);
};

}  // namespace ttafel::testing
