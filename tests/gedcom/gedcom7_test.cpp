// Files of GEDCOM 7.0, written by hand from its grammar: UTF-8 without a CHAR
// line, @VOID@ pointers, SNOTE and extension records, EXID, PHRASE, and dates
// with calendars as words.
#include <gtest/gtest.h>

#include <fstream>

#include "gedcom/import.h"

namespace ttafel::gedcom {
namespace {

ImportResult importfixture(const char* name, DatabaseModel& model) {
    std::ifstream in(std::string(TTAFEL_SOURCE_DIR) + "/tests/gedcom/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return importgedcom(in, {}, model);
}

TEST(Gedcom7, AFamilyWithVoidPointersNotesAndExtensions) {
    DatabaseModel model;
    ImportResult r = importfixture("family7.ged", model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
    EXPECT_EQ(r.summary.charset, Charset::Utf8);
    ASSERT_EQ(model.individuals.size(), 4u);
    const Individual& lars = model.individuals[0];
    EXPECT_EQ(lars.surname, "L\x99" "FGREN");
    EXPECT_EQ(lars.year, 1699);  // a Julian date
    EXPECT_EQ(lars.birthplace, "V\x84xj\x94, Kronoberg, Sver");
    const Individual& brita = model.individuals[1];
    EXPECT_EQ(brita.surname, "NILSDOTTER");  // her birth name, not the married one
    EXPECT_EQ(brita.year, 1700);             // BET ... AND, with a PHRASE
    EXPECT_EQ(model.individuals[2].sex, 'U');  // SEX X
    EXPECT_EQ(model.individuals[2].year, 1725);  // FROM ... TO
    EXPECT_EQ(model.individuals[3].surname, "");
    EXPECT_EQ(model.individuals[3].year, 0);  // an empty DATE with a PHRASE

    // The family with a @VOID@ husband is no marriage; the void child is no child.
    ASSERT_EQ(model.marriages.size(), 1u);
    EXPECT_EQ(model.marriages[0].spouse1, 1);
    EXPECT_EQ(model.marriages[0].spouse2, 2);
    EXPECT_EQ(r.summary.families, 2);
}

TEST(Gedcom7, DatesOfEveryForm) {
    // Each individual's surname is "YEAR" and the birth year its date gives.
    DatabaseModel model;
    ImportResult r = importfixture("dates7.ged", model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
    ASSERT_EQ(model.individuals.size(), 18u);
    for (const Individual& ind : model.individuals)
        EXPECT_EQ(ind.surname, "YEAR" + std::to_string(ind.year)) << ind.given;
}

TEST(Gedcom7, TheSmallestFile) {
    DatabaseModel model;
    ImportResult r = importgedcom("0 HEAD\n1 GEDC\n2 VERS 7.0\n0 TRLR\n", {}, model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.summary.charset, Charset::Utf8);
    EXPECT_TRUE(model.individuals.empty());
}

}  // namespace
}  // namespace ttafel::gedcom
