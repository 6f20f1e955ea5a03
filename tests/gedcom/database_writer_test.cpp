#include "gedcom/database_writer.h"

#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "platform/memory_files.h"

namespace ttafel::gedcom {
namespace {

// Every file a model can have: the database files, both work files and the printer setup table.
DatabaseModel fullmodel() {
    DatabaseModel m = testing::smallmodel();
    m.selection = std::vector<std::uint8_t>{1, 0, 1, 0, 0};
    m.lists = std::vector<RelList>{{1, 2}, {3}};
    m.setups.push_back(PrinterSetup{});
    return m;
}

TEST(DatabaseWriter, WritesIntoMemoryTheFilesItWritesIntoAFolder) {
    const DatabaseModel m = fullmodel();
    testing::TestProgram t;
    testing::writemodel(t, m);
    platform::MemoryFileSystem memory;
    std::string error;
    ASSERT_TRUE(writedatabase(m, memory, error)) << error;

    EXPECT_EQ(memory.files.size(), 6u);
    for (const DatabaseFile& f : databasefiles(m)) {
        ASSERT_TRUE(memory.files.contains(f.name)) << f.name;
        EXPECT_EQ(memory.files[f.name], f.bytes) << f.name;
        EXPECT_EQ(testing::readbytes(t, f.name), f.bytes) << f.name;
    }
}

TEST(DatabaseWriter, AModelItCannotWriteWritesNothing) {
    DatabaseModel m;
    m.individuals.resize(kMaxIndividuals + 1);
    platform::MemoryFileSystem memory;
    std::string error;
    EXPECT_FALSE(writedatabase(m, memory, error));
    EXPECT_EQ(error, "more than 32767 individuals");
    EXPECT_TRUE(memory.files.empty());
}

}  // namespace
}  // namespace ttafel::gedcom
