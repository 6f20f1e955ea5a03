#pragma once
// A new empty collection for the service's tests, on each back end: an
// SQLite file in a folder of the test's own, or a database on the tests'
// PostgreSQL server.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "collection/store.h"
#include "commands/temp_folder.h"

namespace ttafel::testing {

enum class Backend { Sqlite, Postgres };

std::string backendname(Backend backend);

// A suite run once on each back end; on PostgreSQL it is skipped where no
// server is to be had.
class OnEachBackend : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
};

#define TTAFEL_ON_EACH_BACKEND(suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                                    \
                             ::testing::Values(::ttafel::testing::Backend::Sqlite,                               \
                                               ::ttafel::testing::Backend::Postgres),                            \
                             [](const auto& info) { return ::ttafel::testing::backendname(info.param); })

struct Collection {
    TempFolder folder;
    std::string where;  // what --db takes
    std::unique_ptr<collection::Store> store;

    explicit Collection(Backend backend);
};

}  // namespace ttafel::testing
