/*
 * Reads and writes single records of an opened database by number and checks that numbers outside
 * the file give nothing. Individuals lead on to their marriage and place records through pointers
 * in the name record, and writes are checked against the bytes on disk.
 */
#include "database/records.h"

#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "database/open_files.h"

namespace ttafel {
namespace {

using testing::TestProgram;

struct OpenDatabase {
    TestProgram t;
    explicit OpenDatabase(const gedcom::DatabaseModel& model = testing::smallmodel()) {
        testing::writemodel(t, model);
        // The name file is opened first because the MISC file is matched against it.
        database::opennamefile(t.prog);
        database::openmiscfile(t.prog);
    }
    database::DatabaseFiles& db() { return t.prog.db; }
};

TEST(Records, IndividualFieldsByNumber) {
    OpenDatabase d;
    auto john = database::readindividual(d.db(), 1);
    ASSERT_TRUE(john);
    // Text fields come back at full width with their trailing blanks.
    EXPECT_EQ(john->surname(), "SMITH               ");
    EXPECT_EQ(john->year(), 1850);
    EXPECT_FALSE(john->female());
    EXPECT_EQ(john->intflags(), 6);
    EXPECT_EQ(john->marrptr(), 1);
    auto ellen = database::readindividual(d.db(), 5);
    ASSERT_TRUE(ellen);
    EXPECT_TRUE(ellen->female());
    EXPECT_EQ(ellen->surname(), "WARD                ");
    auto anna = database::readindividual(d.db(), 3);
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->year(), 0);
    // Pointer 0 means no record; readmisc returns nothing for it.
    EXPECT_EQ(anna->marrptr(), 0);
}

TEST(Records, NumbersOutsideTheFileReadNothing) {
    OpenDatabase d;
    // Number 0 would be the header and 6 is one past the last individual.
    for (int n : {0, -1, 6, 32767}) EXPECT_FALSE(database::readindividual(d.db(), n)) << n;
    for (int p : {0, -3, 99}) EXPECT_FALSE(database::readmisc(d.db(), p)) << p;
}

TEST(Records, ARecordMissingFromATruncatedFileReadsNothing) {
    TestProgram t;
    testing::writemodel(t, testing::smallmodel());
    gedcom::Bytes name = testing::readbytes(t, "DEMO.NAM");
    // One byte less breaks only individual 5's record, so 4 must still read. The open accepts the
    // file without checking its length.
    name.resize(name.size() - 1);  // the header still claims five individuals
    testing::writebytes(t, "DEMO.NAM", name);
    database::opennamefile(t.prog);
    ASSERT_TRUE(t.prog.db.openok);
    EXPECT_TRUE(database::readindividual(t.prog.db, 4));
    EXPECT_FALSE(database::readindividual(t.prog.db, 5));
}

TEST(Records, MarriageAndPlaceRecordsThroughTheNameRecord) {
    OpenDatabase d;
    auto ellen = database::readindividual(d.db(), 5);
    auto marriage = database::readmisc(d.db(), ellen->marrptr());
    ASSERT_TRUE(marriage);
    // spouseof takes either partner and returns the other.
    EXPECT_EQ(marriage->spouseof(5), 1);
    EXPECT_EQ(marriage->spouseof(1), 5);
    auto place = database::readmisc(d.db(), ellen->placeptr());
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->hasplace());
    EXPECT_EQ(place->placetext(), "Lynn                  ");
    auto mary = database::readindividual(d.db(), 2);
    EXPECT_EQ(mary->placeptr(), 0);
}

TEST(Records, WritingAnIndividualChangesOnlyItsRecordOnDisk) {
    OpenDatabase d;
    gedcom::Bytes before = testing::readbytes(d.t, "DEMO.NAM");
    ASSERT_TRUE(database::updateindividual(d.db(), 3, [](database::NameRecord& rec) {
        rec.setintflags(0x8F);
    }));
    gedcom::Bytes after = testing::readbytes(d.t, "DEMO.NAM");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The header fills the first 100 bytes, so individual 3 starts at byte 300.
        if (i == 3 * 100 + database::layout::name::kIntFlags) {
            EXPECT_EQ(after[i], 0x8F);
        } else {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(database::readindividual(d.db(), 3)->intflags(), 0x8F);
}

TEST(Records, WritesOutsideTheIndividualsOrToAProtectedFileFail) {
    OpenDatabase d;
    // Counts the callback's runs: a refused write must not call it at all, so the final check
    // expects 0.
    int changes = 0;
    auto change = [&](database::NameRecord& rec) {
        rec.setintflags(0x8F);
        ++changes;
    };
    EXPECT_FALSE(database::updateindividual(d.db(), 0, change));  // the header
    EXPECT_FALSE(database::updateindividual(d.db(), 6, change));

    TestProgram t;
    testing::writemodel(t, testing::smallmodel());
    std::filesystem::permissions(t.path("DEMO.NAM"), std::filesystem::perms::owner_read);
    // Root could write despite the permission bits, and the refusal expected below would not
    // happen.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    database::opennamefile(t.prog);
    ASSERT_TRUE(t.prog.db.openok);
    EXPECT_FALSE(database::updateindividual(t.prog.db, 1, change));
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace ttafel
