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

struct OrderCase {
    const char* what;
    std::vector<int> sortkeys;
    std::vector<Individual> individuals;
    std::vector<int> order;
};

TEST(DatabaseWriter, TheIndexOrdersByEverySortKeyAndKeepsTiesInNumberOrder) {
    auto named = [](std::string surname, std::string given = "", std::int16_t year = 0) {
        Individual ind;
        ind.surname = std::move(surname);
        ind.given = std::move(given);
        ind.year = year;
        return ind;
    };
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string longgiven = "Anna Maria Theresia Katharina ";
    const OrderCase cases[] = {
        {"surnames compare blank-padded", {1}, {named("AB"), named("AB\x01"), named("A")}, {3, 2, 1}},
        {"surnames compare cut to their field", {1},
         {named(twenty + "Z"), named(twenty + "A"), named(twenty)}, {1, 2, 3}},
        {"given names past the first bytes", {1, 2},
         {named("X", longgiven + "B"), named("X", longgiven + "A"), named("X", longgiven), named("X", "")},
         {4, 3, 2, 1}},
        {"given names before surnames", {2, 1},
         {named("AB", "Jo"), named("AB\x01", "Jo"), named("C", "J")}, {3, 2, 1}},
        {"years before the common era first", {3, 1},
         {named("A", "", 5), named("B", "", -5), named("A", "", 0)}, {2, 3, 1}},
        {"a field not sorted by", {9, 1}, {named("B"), named("A")}, {2, 1}},
        {"no sort keys", {}, {named("B"), named("A")}, {1, 2}},
    };
    for (const OrderCase& c : cases) {
        DatabaseModel m;
        m.sortkeys = c.sortkeys;
        m.individuals = c.individuals;
        EXPECT_EQ(indexorder(m), c.order) << c.what;
    }
}

TEST(DatabaseWriter, AMarriedNameIndexFilesAWifeUnderHerHusbandsSurname) {
    DatabaseModel m;
    m.sortkeys = {1, 2};
    m.individuals = {{"WARD", "Ellen", 'F', 0, 0, "", 1}, {"SMITH", "John", 'M', 0, 0, "", 1},
                     {"SMITH", "Ann", 'F', 0, 0, "", 0}, {"WARD", "Alice", 'F', 0, 128, "", 2}};
    m.marriages = {{2, 1}, {2, 4}};
    EXPECT_EQ(indexorder(m), (std::vector<int>{3, 2, 4, 1}));
    m.marriedindex = true;
    EXPECT_EQ(indexorder(m), (std::vector<int>{3, 1, 2, 4}));  // Alice keeps her own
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
