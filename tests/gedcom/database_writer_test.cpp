#include "gedcom/database_writer.h"

#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "database/records.h"
#include "platform/memory_files.h"
#include "platform/text.h"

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

// As many individuals as a database holds, each born in a town of its own, in
// couples but the last: more marriages and places than MISC pointers reach
// one for each.
// One relative list holds them all.
DatabaseModel fulldatabase() {
    DatabaseModel m;
    for (int n = 1; n <= kMaxIndividuals; ++n) {
        Individual& ind = m.individuals.emplace_back(person("SMITH", "", 1800, n % 2 ? 'M' : 'F'));
        ind.birthplace = "Town " + std::to_string(n);
        if (n % 2 == 0) {
            m.marriages.push_back({n - 1, n});
            ind.marriage = m.individuals[static_cast<std::size_t>(n - 2)].marriage =
                static_cast<int>(m.marriages.size());
        }
    }
    m.lists = std::vector<RelList>{RelList(kMaxIndividuals)};
    for (int n = 1; n <= kMaxIndividuals; ++n) (*m.lists)[0][static_cast<std::size_t>(n - 1)] = n;
    return m;
}

// Individual n's birth place and spouse as the files give them to a reader:
// the place record its place pointer designates, the spouse its marriage
// record gives it; empty and 0 for none.
struct ReadBack {
    std::string place;
    int spouse = 0;
};
ReadBack readback(const Bytes& name, const Bytes& misc, int n) {
    namespace layout = database::layout;
    const database::NameView rec(name.data() + n * layout::name::kRecordLength);
    const auto miscrecord = [&](int p) {
        EXPECT_GT(p, 0);
        EXPECT_LT(static_cast<std::size_t>(p), misc.size() / layout::misc::kRecordLength)
            << "individual " << n;
        return database::MiscView(misc.data() + p * layout::misc::kRecordLength);
    };
    ReadBack back;
    if (rec.placeptr() > 0) back.place = miscrecord(rec.placeptr()).placetext();
    if (rec.marrptr() != 0) back.spouse = miscrecord(rec.marrptr()).spouseof(n);
    return back;
}

TEST(DatabaseWriter, NoPointerWrapsAndWhatTheSuitesFilesCannotHoldIsTold) {
    DatabaseModel m = fulldatabase();
    const auto townof = [](int n) {
        return fitted("Town " + std::to_string(n), database::layout::misc::kPlaceLength);
    };
    const auto spouseof = [](int n) { return n == kMaxIndividuals ? 0 : n % 2 ? n + 1 : n - 1; };

    // In the suite's files, the marriages first, then the places that fit.
    const int keptplaces = kMaxMiscPointer - static_cast<int>(m.marriages.size());
    Bytes name = namefilebytes(m), misc = miscfilebytes(m);
    for (int n = 1; n <= kMaxIndividuals; ++n) {
        const ReadBack back = readback(name, misc, n);
        ASSERT_EQ(back.place, n <= keptplaces ? townof(n) : "") << n;
        ASSERT_EQ(back.spouse, spouseof(n)) << n;
    }
    EXPECT_EQ(unkeptparts(m),
              (std::vector<std::string>{"16383 birth places not kept: the MISC file's pointers "
                                        "reach 32767 records, and the tree has "
                                        "16383 marriages and 32767 birth places",
                                        "4 entries of the relative lists not kept: a relative work "
                                        "file reaches 32767 records"}));

    // In a database that only this program reads, every place and marriage.
    m.misclayout = MiscLayout::Shared;
    name = namefilebytes(m);
    misc = miscfilebytes(m);
    for (int n = 1; n <= kMaxIndividuals; ++n) {
        const ReadBack back = readback(name, misc, n);
        ASSERT_EQ(back.place, townof(n)) << n;
        ASSERT_EQ(back.spouse, spouseof(n)) << n;
    }
    EXPECT_EQ(unkeptparts(m).size(), 1u);  // the relative list's, as before
}

// The lists of a relative work file as a reader walks its block chains.
std::vector<RelList> readlists(const Bytes& rel) {
    namespace layout = database::layout::rel;
    const auto int16at = [&](int r, int offset) {
        const std::size_t at = static_cast<std::size_t>(r - 1) * layout::kRecordLength + offset;
        EXPECT_LE(at + 2, rel.size()) << "record " << r;
        return at + 2 <= rel.size() ? getint16(rel.data() + at) : 0;
    };
    std::vector<RelList> lists(static_cast<std::size_t>(int16at(2, layout::kLastList) + 1));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        int blocks = 0;
        for (int b = int16at(static_cast<int>(i) + 3, layout::kFirstBlock); b > 0 && ++blocks < 1000;
             b = int16at(b, layout::kNextBlock)) {
            for (int k = 1; k <= int16at(b, layout::kBlockCount); ++k)
                lists[i].push_back(int16at(b + k, layout::kRelIndiv));
        }
    }
    return lists;
}

// Files many parts long: each part within its size, and the block chains of
// the relative lists whole across the parts' ends.
TEST(DatabaseWriter, FilesAreGivenInPartsThatHoldTogether) {
    DatabaseModel m = fulldatabase();
    const auto upto = [](int count) {
        RelList list;
        for (int n = 1; n <= count; ++n) list.push_back(n);
        return list;
    };
    m.lists = std::vector<RelList>{upto(7000), {}, upto(3001), upto(1)};
    m.relblocksize = 100;
    for (const FileMaker& f : filemakers(m)) {
        std::size_t parts = 0, largest = 0;
        EXPECT_TRUE(f.make(m, [&](std::string_view part) {
            ++parts;
            largest = std::max(largest, part.size());
            return true;
        }));
        EXPECT_LE(largest, kPartBytes) << f.name;
        EXPECT_GT(parts, 1u) << f.name;
    }
    EXPECT_EQ(readlists(relfilebytes(m)), *m.lists);
    // One block for each list when the blocks' records would not fit.
    m.lists = std::vector<RelList>{upto(20000), upto(12700)};
    EXPECT_EQ(readlists(relfilebytes(m)), *m.lists);
    // A part that cannot be written stops the file there.
    std::size_t given = 0;
    EXPECT_FALSE(writenamefile(m, [&](std::string_view) { return ++given < 2; }));
    EXPECT_EQ(given, 2u);
}

TEST(DatabaseWriter, SharedRecordsServeEveryIndividualWithTheSameTextOrSpouse) {
    DatabaseModel m;
    m.misclayout = MiscLayout::Shared;
    // A man married three times: each wife's marriage record names him.
    m.individuals = {person("KING", "", 1800, 'M', 1), person("ASH", "", 1801, 'F', 1),
                     person("BAY", "", 1802, 'F', 2), person("COE", "", 1803, 'F', 3),
                     person("DAY", "", 1804, 'M', 0)};
    m.marriages = {{1, 2}, {3, 1}, {1, 4}};
    const char* places[] = {"Bath", "", "Bath", "York, a town whose name is long",
                            "York, a town whose name is cut"};
    for (std::size_t i = 0; i < m.individuals.size(); ++i) m.individuals[i].birthplace = places[i];
    const Bytes name = namefilebytes(m), misc = miscfilebytes(m);
    const int expectedspouse[] = {2, 1, 1, 1, 0};
    for (int n = 1; n <= 5; ++n) {
        const ReadBack back = readback(name, misc, n);
        const std::string place = places[n - 1];
        EXPECT_EQ(back.place,
                  place.empty() ? "" : fitted(place, database::layout::misc::kPlaceLength))
            << n;
        EXPECT_EQ(back.spouse, expectedspouse[n - 1]) << n;
    }
    // Two place texts (the two Yorks are one once cut) and two spouses (the king, his first wife).
    EXPECT_EQ(misc.size(), 3u * database::layout::misc::kRecordLength);
}

}  // namespace
}  // namespace ttafel::gedcom
