#include "service/collection_fixture.h"

#include <gtest/gtest.h>

namespace ttafel::testing {

std::vector<Backend> backends() { return {Backend::Sqlite}; }

std::string backendname(Backend backend) { return backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"; }

Collection::Collection(Backend) {
    where = (folder.path / "collection.sqlite").string();
    auto opened = collection::openstore(where);
    if (auto* error = std::get_if<collection::StoreError>(&opened)) {
        ADD_FAILURE() << "cannot open " << where << ": " << error->message;
        return;
    }
    store = std::move(std::get<std::unique_ptr<collection::Store>>(opened));
}

}  // namespace ttafel::testing
