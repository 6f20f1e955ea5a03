/*
 * Checks the bytes and the record order that the database writer produces from a model. One test
 * compares the files written to memory and to a folder with the list from databasefiles, which
 * serves as the reference for both. The order tests call indexorder on small models and compare
 * lists of individuals by number, counted from 1. The last test makes sure that a model over the
 * limit is refused before a file is made.
 */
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

    // Checked before the loop, because operator[] on the map would add an entry for a name that is
    // not there.
    EXPECT_EQ(memory.files.size(), 6u);
    for (const DatabaseFile& f : databasefiles(m)) {
        ASSERT_TRUE(memory.files.contains(f.name)) << f.name;
        EXPECT_EQ(memory.files[f.name], f.bytes) << f.name;
        EXPECT_EQ(testing::readbytes(t, f.name), f.bytes) << f.name;
    }
}

// The defaults give an unmarried man without a year. intflags is an int so that callers can pass a
// layout constant as it is; it is narrowed here.
Individual person(std::string surname, std::string given = "", std::int16_t year = 0,
                  char sex = 'M', int marriage = 0, int intflags = 0) {
    Individual ind;
    ind.surname = std::move(surname);
    ind.given = std::move(given);
    ind.year = year;
    ind.sex = sex;
    ind.marriage = marriage;
    ind.intflags = static_cast<std::uint8_t>(intflags);
    return ind;
}

// sortkeys lists field codes, the most important first; order holds the expected numbers of the
// individuals.
struct OrderCase {
    const char* what;
    std::vector<int> sortkeys;
    std::vector<Individual> individuals;
    std::vector<int> order;
};

// Short names compare as if filled with blanks: "AB\x01" comes before "AB" because \x01 is less
// than a blank. Surnames that differ after their 20th letter are equal once cut, so they stay in
// number order. The long given names first differ at the 31st character, which must still decide.
// Years compare as signed numbers, so -5 comes before 0 and 5.
TEST(DatabaseWriter, TheIndexOrdersByEverySortKeyAndKeepsTiesInNumberOrder) {
    constexpr int surname = database::layout::index::kSurnameField;
    constexpr int given = writerlayout::kSortGiven;
    constexpr int year = writerlayout::kSortYear;
    // Such a key is passed over and the next one decides.
    constexpr int unsorted = 9;  // a field code the writer does not sort by
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string longgiven = "Anna Maria Theresia Katharina ";
    const OrderCase cases[] = {
        {"surnames compare blank-padded", {surname}, {person("AB"), person("AB\x01"), person("A")}, {3, 2, 1}},
        {"surnames compare cut to their field", {surname},
         {person(twenty + "Z"), person(twenty + "A"), person(twenty)}, {1, 2, 3}},
        {"given names past the first bytes", {surname, given},
         {person("X", longgiven + "B"), person("X", longgiven + "A"), person("X", longgiven), person("X", "")},
         {4, 3, 2, 1}},
        {"given names before surnames", {given, surname},
         {person("AB", "Jo"), person("AB\x01", "Jo"), person("C", "J")}, {3, 2, 1}},
        {"years before the common era first", {year, surname},
         {person("A", "", 5), person("B", "", -5), person("A", "", 0)}, {2, 3, 1}},
        {"a field not sorted by", {unsorted, surname}, {person("B"), person("A")}, {2, 1}},
        {"no sort keys", {}, {person("B"), person("A")}, {1, 2}},
    };
    for (const OrderCase& c : cases) {
        DatabaseModel m;
        m.sortkeys = c.sortkeys;
        m.individuals = c.individuals;
        EXPECT_EQ(indexorder(m), c.order) << c.what;
    }
}

TEST(DatabaseWriter, AMarriedNameIndexFilesAWifeUnderHerHusbandsSurname) {
    DatabaseModel m;  // sorted by surname, then given names
    m.individuals = {person("WARD", "Ellen", 0, 'F', 1), person("SMITH", "John", 0, 'M', 1),
                     person("SMITH", "Ann", 0, 'F'),
                     person("WARD", "Alice", 0, 'F', 2, database::layout::name::kKeepOwnSurname)};
    m.marriages = {{2, 1}, {2, 4}};
    // By their own names: Ann and John Smith, then Alice and Ellen Ward.
    EXPECT_EQ(indexorder(m), (std::vector<int>{3, 2, 4, 1}));
    m.marriedindex = true;
    // Ellen is now filed as Smith, between Ann and John. Her husband is found through her marriage
    // number, and the flag on Alice leaves her under Ward.
    EXPECT_EQ(indexorder(m), (std::vector<int>{3, 1, 2, 4}));  // Alice keeps her own
}

TEST(DatabaseWriter, AModelItCannotWriteWritesNothing) {
    DatabaseModel m;
    // One above the limit of 32767, the largest number a signed 16-bit field can hold.
    m.individuals.resize(kMaxIndividuals + 1);
    platform::MemoryFileSystem memory;
    std::string error;
    EXPECT_FALSE(writedatabase(m, memory, error));
    EXPECT_EQ(error, "more than 32767 individuals");
    EXPECT_TRUE(memory.files.empty());
}

}  // namespace
}  // namespace ttafel::gedcom
