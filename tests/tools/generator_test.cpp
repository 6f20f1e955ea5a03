/*
 * Checks the models generatemodel makes from a count, a seed and the married-names switch. They
 * must repeat for a seed, look plausible, stay valid at the largest size and work as databases in
 * the main program. Fixed seeds keep the statistical bounds from failing at random.
 */
#include "generator.h"

#include <gtest/gtest.h>

#include <set>

#include "database/database_fixture.h"
#include "gedcom/database_writer.h"

namespace ttafel::dbtool {
namespace {

TEST(Generator, TheSameSeedGivesTheSameDatabase) {
    GenerateOptions options{2000, 5, true};
    // Each side generates its own model, so two separate runs are compared, byte for byte as
    // written.
    EXPECT_EQ(gedcom::namefilebytes(generatemodel(options)), gedcom::namefilebytes(generatemodel(options)));
    EXPECT_EQ(gedcom::indexfilebytes(generatemodel(options)), gedcom::indexfilebytes(generatemodel(options)));
    GenerateOptions other{2000, 6, true};
    EXPECT_NE(gedcom::namefilebytes(generatemodel(options)), gedcom::namefilebytes(generatemodel(other)));
}

TEST(Generator, LooksLikeAFamilyDatabase) {
    gedcom::DatabaseModel m = generatemodel({3000, 11, false});
    ASSERT_EQ(m.individuals.size(), 3000u);
    std::set<std::string> surnames;
    int undated = 0, withplace = 0, marriedwomen = 0;
    for (const gedcom::Individual& ind : m.individuals) {
        surnames.insert(ind.surname);
        // A comparison adds 0 or 1; year 0 stands for no date.
        undated += ind.year == 0;
        withplace += !ind.birthplace.empty();
        marriedwomen += ind.sex == 'F' && ind.marriage != 0;
    }
    EXPECT_GT(surnames.size(), 600u);
    EXPECT_LT(surnames.size(), 1100u);
    EXPECT_GT(undated, 0);
    EXPECT_GT(withplace, 2000);
    EXPECT_GT(marriedwomen, 300);
    // An empty string means that modelproblem found nothing wrong.
    EXPECT_EQ(gedcom::modelproblem(m), "");
}

TEST(Generator, TheLargestDatabaseStaysWithinSixteenBitPointers) {
    gedcom::DatabaseModel m = generatemodel({gedcom::kMaxIndividuals, 3, true});
    EXPECT_EQ(m.individuals.size(), static_cast<std::size_t>(gedcom::kMaxIndividuals));
    EXPECT_EQ(gedcom::modelproblem(m), "");
}

TEST(Generator, EveryExportBaseWorksOnAGeneratedDatabase) {
    gedcom::DatabaseModel m = generatemodel({1500, 2, true});
    int marked = 0;
    // Any non-zero byte marks an individual as selected, not just 1.
    for (std::uint8_t b : *m.selection) marked += b != 0;
    // A set, because someone who appears in several lists must count once.
    std::set<int> listed;
    for (const gedcom::RelList& list : *m.lists) listed.insert(list.begin(), list.end());
    struct Case {
        const char* key;
        int selected;
    };
    for (Case k : {Case{"A", 1500}, Case{"B", marked}, Case{"C", static_cast<int>(listed.size())}}) {
        SCOPED_TRACE(k.key);
        testing::TestProgram t;
        // The files must be written before the keys run, since F3 reads them.
        testing::writemodel(t, m);
        t.typekeys({"F3", k.key});
        t.run();
        EXPECT_EQ(t.prog.sel.slctcnt, k.selected);
        EXPECT_EQ(t.prog.sel.filecnt, 1500);
    }
}

}  // namespace
}  // namespace ttafel::dbtool
