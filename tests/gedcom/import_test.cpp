/*
 * Runs GEDCOM text through the importer and compares the database model, summary and messages that
 * come back with values worked out by hand. Small cases build their text from a fixed header, some
 * record lines and a trailer, so a record's line number, and with it the expected message, can be
 * counted. Large cases generate their records and count lines as they go. These also run the same
 * bytes from memory, from a forward-only stream, from a failing stream, and with or without a
 * thread budget, because the outcome must not depend on how the bytes arrive.
 */
#include "gedcom/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <istream>
#include <streambuf>
#include <string>

#include "gedcom/database_writer.h"
#include "gedcom/failing_stream.h"
#include "platform/threads.h"

namespace ttafel::gedcom {
namespace {

std::string gedcom(std::string_view records, std::string_view charline = "1 CHAR UTF-8\n") {
    return "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n" + std::string(charline) + std::string(records) + "0 TRLR\n";
}

// Options come last and default to none, so a plain case reads and skips malformed lines and is
// given no thread budget.
ImportResult import(const std::string& file, DatabaseModel& model, ImportOptions options = {}) {
    return importgedcom(file, options, model);
}

ImportOptions marriednames() {
    ImportOptions options;
    options.marriedindex = true;
    return options;
}

// With this option a malformed line ends the import instead of being skipped, and a missing
// trailer line is refused too.
ImportOptions stoponmalformed() {
    ImportOptions options;
    options.stoponmalformed = true;
    return options;
}

// A family of three generations: John and Mary Smith, their son Peter, who
// married Anna Jones; their daughter Lisa.
const char* kFamily =
    "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE ABT 1820\n2 PLAC Boston, , Suffolk, Massachusetts, USA\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Mary /Brown/\n1 SEX F\n1 CHR\n2 DATE 3 MAR 1822\n2 PLAC Salem\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Peter /Smith/\n1 SEX M\n1 BIRT\n2 DATE 1850\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Anna /Jones/\n2 TYPE birth\n1 NAME Anna /Smith/\n2 TYPE married\n1 SEX F\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Lisa /Smith/\n1 SEX F\n1 BIRT\n2 DATE BET 1880 AND 1885\n1 FAMC @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 CHIL @I5@\n";

// Individuals and marriages are numbered from 1 in the order of the file, so spouse1 == 1 means
// individuals[0], and 0 in a marriage field means none.
TEST(GedcomImport, IndividualsAndMarriagesOfAFamily) {
    DatabaseModel model;
    ImportResult r = import(gedcom(kFamily), model, marriednames());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(model.individuals.size(), 5u);
    const auto& john = model.individuals[0];
    EXPECT_EQ(john.surname, "SMITH");
    EXPECT_EQ(john.given, "John");
    EXPECT_EQ(john.sex, 'M');
    EXPECT_EQ(john.year, 1820);
    EXPECT_EQ(john.birthplace, "Boston, Suffolk, Massa");  // empty part dropped, cut to 22
    const auto& mary = model.individuals[1];
    EXPECT_EQ(mary.surname, "BROWN");
    EXPECT_EQ(mary.year, 1822);  // christening when there is no birth
    EXPECT_EQ(mary.birthplace, "Salem");
    EXPECT_EQ(model.individuals[3].surname, "JONES");  // the birth name, not the married one
    // Anna has no BIRT or CHR record, and a missing year is kept as 0. She is the one counted in
    // noyear below.
    EXPECT_EQ(model.individuals[3].year, 0);
    // BET 1880 AND 1885 gives the first year of the range.
    EXPECT_EQ(model.individuals[4].year, 1880);

    ASSERT_EQ(model.marriages.size(), 2u);
    EXPECT_EQ(model.marriages[0].spouse1, 1);
    EXPECT_EQ(model.marriages[0].spouse2, 2);
    EXPECT_EQ(john.marriage, 1);
    EXPECT_EQ(mary.marriage, 1);
    EXPECT_EQ(model.individuals[2].marriage, 2);  // Peter: his own marriage, not his parents'
    EXPECT_EQ(model.individuals[3].marriage, 2);
    // Lisa has only a FAMC link. Being a child in a family gives no marriage number.
    EXPECT_EQ(model.individuals[4].marriage, 0);
    EXPECT_TRUE(model.marriedindex);
    // No person was chosen in the options, so selection and lists stay unset, which differs from
    // being set but empty.
    EXPECT_FALSE(model.selection.has_value());
    EXPECT_FALSE(model.lists.has_value());

    EXPECT_EQ(r.summary.individuals, 5);
    EXPECT_EQ(r.summary.families, 2);
    EXPECT_EQ(r.summary.marriages, 2);
    // Distinct surnames are counted, not people: SMITH, BROWN and JONES among five individuals.
    EXPECT_EQ(r.summary.surnames, 3);
    EXPECT_EQ(r.summary.noyear, 1);
    EXPECT_EQ(r.summary.skippedlines, 0);
    EXPECT_TRUE(r.messages.empty());
}

// The record holds the lines below the INDI line, so its levels start at 1. The surname is
// expected in capitals and the given name as written, both in the one-byte character set of the
// database.
struct NameCase {
    const char* record;
    const char* surname;
    const char* given;
};

// SURN and GIVN lines override the parts of the NAME value when they hold text; an empty SURN
// leaves "X" from the slashes. SPFX goes before SURN, and the comma in "Hernandez, Martinez"
// becomes a blank. Accents stay where the expected bytes have a letter for them, as \x9A for the
// capital and \x81 for the small letter in the two names with ü; otherwise the plain letter is
// used, as in WALESA.
TEST(GedcomImport, SurnamesAndGivenNames) {
    const NameCase cases[] = {
        {"1 NAME John /Smith/ Jr\n", "SMITH", "John"},
        {"1 NAME William Lee /Mac  Parry/\n", "MAC PARRY", "William Lee"},
        {"1 NAME First/Last/\n", "LAST", "First"},
        {"1 NAME John /Smith\n", "SMITH", "John"},
        {"1 NAME Gordon //\n", "", "Gordon"},
        {"1 NAME William Lee\n", "", "William Lee"},
        {"1 NAME\n", "", ""},
        {"1 SEX M\n", "", ""},
        {"1 NAME Vincent /van Gogh/\n2 SPFX van\n2 SURN Gogh\n", "VAN GOGH", "Vincent"},
        {"1 NAME Juan /Hernandez/\n2 SURN Hernandez, Martinez\n", "HERNANDEZ MARTINEZ", "Juan"},
        {"1 NAME Jo /X/\n2 GIVN Johanna\n2 SURN Meyer\n", "MEYER", "Johanna"},
        {"1 NAME Jo /X/\n2 SURN\n", "X", "Jo"},
        {"1 NAME Anna /Smith/\n2 TYPE married\n1 NAME Anna /Jones/\n", "JONES", "Anna"},
        {"1 NAME Ann /Lef\xC3\xA8vre/\n", "LEFEVRE", "Ann"},
        {"1 NAME J\xC3\xBCrgen /M\xC3\xBCller/\n", "M\x9ALLER", "J\x81rgen"},
        {"1 NAME Lech /Wa\xC5\x82\xC4\x99sa/\n", "WALESA", "Lech"},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps the result of one record from standing in for the next.
        DatabaseModel model;
        ImportResult r = import(gedcom(std::string("0 @I1@ INDI\n") + c.record), model);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(model.individuals.size(), 1u);
        EXPECT_EQ(model.individuals[0].surname, c.surname) << c.record;
        EXPECT_EQ(model.individuals[0].given, c.given) << c.record;
    }
}

// Year and place are looked up separately. A birth with a place but no date keeps its own place,
// "Here", and still takes the year 1850 from the christening. A death gives neither, and a sex
// other than male or female becomes 'U'.
TEST(GedcomImport, SexYearAndPlaceOfAnIndividual) {
    struct Case {
        const char* record;
        char sex;
        int year;
        const char* place;
    } cases[] = {
        {"1 SEX F\n", 'F', 0, ""},
        {"1 SEX female\n", 'F', 0, ""},
        {"1 SEX m\n", 'M', 0, ""},
        {"1 SEX U\n", 'U', 0, ""},
        {"1 SEX X\n", 'U', 0, ""},
        {"1 BIRT\n2 DATE 12 MAY\n1 CHR\n2 DATE 1 JUN 1850\n", 'U', 1850, ""},  // birth without a year
        {"1 BIRT\n2 PLAC Here\n1 CHR\n2 DATE 1850\n2 PLAC There\n", 'U', 1850, "Here"},
        {"1 BIRT\n2 DATE 1851\n1 BIRT\n2 DATE 1849\n", 'U', 1851, ""},  // the first birth wins
        {"1 DEAT\n2 DATE 1900\n2 PLAC Elsewhere\n", 'U', 0, ""},
        {"1 BIRT\n2 DATE 1850\n2 PLAC Saint-Germain-des-Pr\xC3\xA9s, Paris\n", 'U', 1850,
         "Saint-Germain-des-Pr\x82s"},
        {"1 BIRT\n2 PLAC Z\xC3\n3 CONC \xBCrich\n", 'U', 0, "Z\x81rich"},  // ü split by CONC
    };
    for (const auto& c : cases) {
        DatabaseModel model;
        ImportResult r = import(gedcom(std::string("0 @I1@ INDI\n1 NAME A /B/\n") + c.record), model);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(model.individuals[0].sex, c.sex) << c.record;
        EXPECT_EQ(model.individuals[0].year, c.year) << c.record;
        // The place is cut after conversion to one byte a character. "Saint-Germain-des-Prés" is
        // 22 characters but 23 bytes in UTF-8, so a cut made earlier would lose the final s. In
        // the same way the two bytes of ü split by CONC must be joined before they are converted.
        EXPECT_EQ(model.individuals[0].birthplace, c.place) << c.record;
    }
}

TEST(GedcomImport, AYearTooLargeToKeepIsReportedWithItsLine) {
    DatabaseModel model;
    ImportResult r = import(gedcom("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 12 MAY 18500\n"
                                   "1 CHR\n2 DATE 1850\n"), model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(model.individuals[0].year, 1850);  // the christening's year, as for a birth without a year
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "line 8: year too large to keep (above 9999); the date is taken as having no year");
}

TEST(GedcomImport, AnselAndAnsiFiles) {
    DatabaseModel model;
    // ANSEL puts an accent before its letter: \xE2 and e make é, \xE4 and n make ñ. The literal is
    // broken after \xE2 because the e that follows would otherwise be read as one more hex digit.
    ImportResult r = import(gedcom("0 @I1@ INDI\n1 NAME Jos\xE2" "e /Mu\xE4noz/\n", "1 CHAR ANSEL\n"), model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(model.individuals[0].given, "Jos\x82");
    EXPECT_EQ(model.individuals[0].surname, "MU\xA5OZ");
    EXPECT_EQ(r.summary.charset, Charset::Ansel);

    // The same model is used again, so index 0 also shows that an import replaces what the model
    // held. In this charset é and ñ are single bytes, and they must end as the same database bytes
    // as from ANSEL.
    r = import(gedcom("0 @I1@ INDI\n1 NAME Jos\xE9 /Mu\xF1oz/\n", "1 CHAR ANSI\n"), model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(model.individuals[0].given, "Jos\x82");
    EXPECT_EQ(model.individuals[0].surname, "MU\xA5OZ");

    // Every line with several blanks after its level, as one widely used program writes.
    r = import("0 HEAD\n1   CHAR ANSI\n0   @I1@ INDI\n1   NAME Per /Nilsson/\n1   BIRT\n"
               "2   PLAC L\xF6" "derup, Malm\xF6hus L\xE4n\n0   TRLR\n", model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.summary.charset, Charset::Ansi);
    // With its blanks the place is 21 characters, just short of the limit of 22, so nothing is
    // cut.
    EXPECT_EQ(model.individuals[0].birthplace, "L\x94" "derup, Malm\x94hus L\x84n");
    EXPECT_TRUE(r.messages.empty());
}

TEST(GedcomImport, MalformedLinesAreReportedAndSkippedOrStopTheImport) {
    std::string file = gedcom(
        "0 @I1@ INDI\n1 NAME A /Good/\n"
        "0 @I2@ INDI\n1 NAME B /Bad/\n3 DATE 1850\n1BIRT\n2 DATE 1851\n"
        "0 @I3@ INDI\n1 NAME C /Good/\n");
    DatabaseModel model;
    ImportResult r = import(file, model);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(model.individuals.size(), 3u);
    // The year 1851 stands below the skipped "1BIRT" and goes with it. Neither it nor 1850 may end
    // up with the individual.
    EXPECT_EQ(model.individuals[1].year, 0);
    EXPECT_EQ(r.summary.skippedlines, 3);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0], "line 9: malformed line (level 3 after a line of level 1), skipped");
    EXPECT_EQ(r.messages[1], "line 10: malformed line (no blank after the level number), skipped");

    DatabaseModel untouched;
    // Seven blank individuals serve as a mark: they are still there afterwards only if a stopped
    // import leaves the caller's model alone.
    untouched.individuals.resize(7);
    ImportResult stopped = import(file, untouched, stoponmalformed());
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.error, "import stopped at the malformed line 9; nothing was written");
    // The message ends without ", skipped" here, since the import stopped at the line instead of
    // passing over it.
    EXPECT_EQ(stopped.messages.at(0), "line 9: malformed line (level 3 after a line of level 1)");
    EXPECT_EQ(untouched.individuals.size(), 7u);
}

TEST(GedcomImport, AFileCutShortIsReadOrRefusedAsChosen) {
    // The text is written out in full because the helper would add the trailer line whose absence
    // is being tested.
    std::string file = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n";
    DatabaseModel model;
    ImportResult r = import(file, model);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(model.individuals.size(), 1u);
    EXPECT_EQ(r.messages.back(), "warning: the file has no \"0 TRLR\" line at its end and may be cut short");
    EXPECT_FALSE(import(file, model, stoponmalformed()).ok);
}

TEST(GedcomImport, MoreThan32767IndividualsAreRefused) {
    std::string records;
    // The loop makes 32768 records, one above the limit, each a bare INDI line to keep the text
    // small.
    for (int n = 1; n <= kMaxIndividuals + 1; ++n) records += "0 @I" + std::to_string(n) + "@ INDI\n";
    DatabaseModel model;
    ImportResult r = import(gedcom(records), model);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the file holds 32768 individuals; a database holds at most 32767, so nothing was written");
    EXPECT_TRUE(model.individuals.empty());

    // The last "0 @I" in the text begins the last record, so cutting there leaves exactly 32767,
    // the largest number accepted.
    records.erase(records.rfind("0 @I"));
    r = import(gedcom(records), model);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(model.individuals.size(), static_cast<std::size_t>(kMaxIndividuals));
}

TEST(GedcomImport, LinksThatDisagreeOrPointNowhere) {
    // F1 lists only the husband; the wife names it in her FAMS, the child in
    // FAMC. F2 names a spouse who is not in the file.
    std::string file = gedcom(
        "0 @I1@ INDI\n1 NAME A /Husband/\n1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME B /Wife/\n1 FAMS @F1@\n"
        "0 @I3@ INDI\n1 NAME C /Child/\n1 FAMC @F1@\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
        "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I99@\n");
    DatabaseModel model;
    ImportOptions options;
    // I3 is tied to F1 only by its own FAMC line, as F1 has no CHIL line. Finding both parents
    // shows that a link given on the child's side alone is followed.
    options.select = {{RelativeChoice::Kind::Ancestors, "I3"}};
    ImportResult r = import(file, model, options);
    ASSERT_TRUE(r.ok) << r.error;
    // F2 is left with one known spouse once @I99@ is ignored, and one spouse makes no marriage.
    EXPECT_EQ(model.marriages.size(), 1u);
    ASSERT_TRUE(model.selection.has_value());
    EXPECT_EQ(*model.selection, (std::vector<std::uint8_t>{1, 1, 1}));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "line 19: pointer @I99@ names no individual of the file; ignored");
}

// A pointer may come before the record it names, and names the first of
// that cross-reference all the same.
TEST(GedcomImport, FamiliesBeforeTheIndividualsTheyName) {
    std::string file = gedcom(
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I9@\n1 CHIL @I3@\n"
        "0 @I3@ INDI\n1 NAME C /Child/\n1 FAMC @F2@\n"
        "0 @I2@ INDI\n1 NAME B /Wife/\n1 FAMS @F1@\n"
        "0 @I1@ INDI\n1 NAME A /Husband/\n"
        "0 @I2@ INDI\n1 NAME D /Second/\n"
        "0 @F2@ FAM\n1 HUSB @I1@\n");
    DatabaseModel model;
    ImportOptions options;
    options.select = {{RelativeChoice::Kind::Ancestors, "I3"}};
    ImportResult r = import(file, model, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(model.marriages.size(), 1u);
    // Numbers follow the order of the individuals in the file, not their cross-references: I3 is
    // 1, I2 is 2, I1 is 3 and the second I2 is 4. The husband I1 is therefore 3.
    EXPECT_EQ(model.marriages[0].spouse1, 3);
    EXPECT_EQ(model.marriages[0].spouse2, 2);
    EXPECT_EQ(model.individuals[1].marriage, 1);
    // I3 names F2 as its parents' family, but F1 lists it as a child. I2 can be reached only
    // through F1, so her 1 shows that the CHIL link counts. The second I2 stays at 0.
    EXPECT_EQ(*model.selection, (std::vector<std::uint8_t>{1, 1, 1, 0}));
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "line 18: a second individual @I2@; links to it go to the first",
                              "line 8: pointer @I9@ names no individual of the file; ignored",
                          }));
}

TEST(GedcomImport, ARepeatedCrossReferenceNamesTheFirstRecord) {
    // The last two share their first eight bytes.
    std::string file = gedcom(
        "0 @I2@ INDI\n1 NAME Ann /Zed/\n1 FAMS @F1@\n"
        "0 @I1@ INDI\n1 NAME Bob /Alp/\n1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME Cy /Dup/\n"
        "0 @I1@ INDI\n1 NAME Eve /Dup/\n"
        "0 @XREF_LONG_1@ INDI\n1 NAME Fay /Long/\n"
        "0 @XREF_LONG_2@ INDI\n1 NAME Gus /Long/\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @XREF_LONG_2@\n"
        "0 @F1@ FAM\n1 HUSB @XREF_LONG_1@\n");
    DatabaseModel model;
    ImportOptions options;
    // If only the first eight bytes were compared, this would name XREF_LONG_1, the fifth
    // individual. The last 1 in the expected selection, at the sixth place, shows that the whole
    // name is used.
    options.select = {{RelativeChoice::Kind::Ancestors, "XREF_LONG_2"}};
    ImportResult r = import(file, model, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(model.marriages.size(), 1u);
    // I1 is the second individual in the file and I2 the first, so the husband is 2 and the wife
    // 1.
    EXPECT_EQ(model.marriages[0].spouse1, 2);
    EXPECT_EQ(model.marriages[0].spouse2, 1);
    EXPECT_EQ(*model.selection, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 1}));
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "line 11: a second individual @I2@; links to it go to the first",
                              "line 13: a second individual @I1@; links to it go to the first",
                              "line 23: a second family @F1@; links to it go to the first",
                          }));
}

TEST(GedcomImport, SelectAndRelativeListsOfAChosenPerson) {
    using Kind = RelativeChoice::Kind;
    DatabaseModel model;
    ImportOptions options;
    // A person may be named with or without the @ signs; both forms are used here.
    options.select = {{Kind::Ancestors, "@I3@"}};
    options.lists = {{Kind::Ancestors, "@I5@"}, {Kind::Descendants, "I1"}};
    ImportResult r = import(gedcom(kFamily), model, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(model.selection.has_value());
    // One byte for each individual in file order: I3 and the parents I1 and I2 are marked, while
    // the wife and daughter are not.
    EXPECT_EQ(*model.selection, (std::vector<std::uint8_t>{1, 1, 1, 0, 0}));
    ASSERT_TRUE(model.lists.has_value());
    ASSERT_EQ(model.lists->size(), 2u);
    // The list starts with the chosen person, then gives the parents 3 and 4, then the
    // grandparents 1 and 2.
    EXPECT_EQ((*model.lists)[0], (RelList{5, 3, 4, 1, 2}));  // generation by generation
    // Descendants leave out those who married in: neither Mary (2) nor Anna (4) is listed.
    EXPECT_EQ((*model.lists)[1], (RelList{1, 3, 5}));

    // An unknown person in the options fails the whole import, unlike an unknown pointer in the
    // file, which is only reported.
    options.lists = {{Kind::Ancestors, "@I9@"}};
    r = import(gedcom(kFamily), model, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the file has no individual @I9@");
}

TEST(GedcomImport, EachImportHasItsOwnDatabaseStamp) {
    DatabaseModel a, b;
    ASSERT_TRUE(import(gedcom(kFamily), a).ok);
    // The second text differs by a single empty individual, which is enough to need another stamp.
    ASSERT_TRUE(import(gedcom(std::string(kFamily) + "0 @I6@ INDI\n"), b).ok);
    EXPECT_NE(a.stamp, b.stamp);
}

TEST(GedcomImport, AFileOfManyRecordsIsReadWholeAndInOrder) {
    // Enough records that most are read ahead of the import, with a fault
    // and a repeated cross-reference far into the file.
    constexpr int kCount = 20000;
    std::string records;
    // After each step this holds the number of the next line to be written, so it can be stored as
    // the place of a fault just before that line is added.
    int line = 5;  // of the first record, after the header's four lines
    int malformed = 0, repeated = 0;
    for (int n = 1; n <= kCount; ++n) {
        records += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME G" + std::to_string(n) + " /S" +
                   std::to_string(n % 97) + "/\n1 BIRT\n2 DATE " + std::to_string(1000 + n % 900) + "\n";
        line += 4;
        if (n == 15000) {
            records += "1SEX M\n";
            malformed = line++;
        }
    }
    records += "0 @I7@ INDI\n";
    repeated = line;
    DatabaseModel model;
    ImportResult r = import(gedcom(records), model);
    ASSERT_TRUE(r.ok) << r.error;
    // The second @I7@ is still kept as an individual; only links to it go elsewhere. Hence one
    // more than kCount.
    ASSERT_EQ(model.individuals.size(), static_cast<std::size_t>(kCount + 1));
    for (int n = 1; n <= kCount; ++n) {
        const Individual& indiv = model.individuals[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(indiv.given, "G" + std::to_string(n));
        ASSERT_EQ(indiv.surname, "S" + std::to_string(n % 97));
        ASSERT_EQ(indiv.year, 1000 + n % 900);
    }
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "line " + std::to_string(malformed) + ": malformed line (no blank after the level number), skipped",
                              "line " + std::to_string(repeated) + ": a second individual @I7@; links to it go to the first"}));
}

// A stream that can only be read on, as a pipe.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string bytes) : bytes_(std::move(bytes)) {}

protected:
    // Pieces of seven bytes split lines and characters at changing places. The get area points
    // into bytes_, which must stay unchanged while the stream is read. No seek function is
    // overridden, so the defaults of streambuf refuse to seek.
    int_type underflow() override {
        if (at_ >= bytes_.size()) return traits_type::eof();
        const std::size_t n = std::min<std::size_t>(7, bytes_.size() - at_);  // in small pieces
        setg(bytes_.data() + at_, bytes_.data() + at_, bytes_.data() + at_ + n);
        at_ += n;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

TEST(GedcomImport, AStreamThatCannotGoBackIsReadAsAFileIs) {
    const std::string file = gedcom(kFamily);
    PipeBuffer pipe(file);
    std::istream in(&pipe);
    DatabaseModel fromfile, frompipe;
    ASSERT_TRUE(import(file, fromfile).ok);
    const ImportResult r = importgedcom(in, {}, frompipe);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(databasefiles(frompipe).size(), databasefiles(fromfile).size());
    // Comparing the written files byte by byte covers whatever the writer takes from the model,
    // without naming the fields.
    for (std::size_t i = 0; i < databasefiles(fromfile).size(); ++i)
        EXPECT_EQ(databasefiles(frompipe)[i].bytes, databasefiles(fromfile)[i].bytes);
}

TEST(GedcomImport, AFileReadOnSeveralThreadsIsReadAsInOneOrder) {
    // Records read ahead in pieces, with texts that wait for the charset, a
    // joined line, a record too long for any piece and a malformed line after
    // it; read from memory (its size known) and from a pipe (not known).
    constexpr int kCount = 12000;
    std::string records;
    int line = 5;  // of the first record, after the header's four lines
    int joined = 0, joinedto = 0, malformed = 0;
    for (int n = 1; n <= kCount; ++n) {
        // Every 500th name holds a character outside ASCII, so its bytes cannot be converted
        // before the charset is known, while the plain names can.
        const std::string given = n % 500 == 0 ? "Zo\xC3\xAB" : "G" + std::to_string(n);
        records += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME " + given + " /S" + std::to_string(n % 97) +
                   "/\n1 BIRT\n2 DATE " + std::to_string(1000 + n % 900) + "\n2 PLAC P" + std::to_string(n % 13) + "\n";
        line += 5;
        // Each even n closes a couple of n - 1 and n. The individuals carry no FAMS lines, so
        // their marriages come from HUSB and WIFE alone.
        if (n % 2 == 0) {
            records += "0 @F" + std::to_string(n) + "@ FAM\n1 HUSB @I" + std::to_string(n - 1) + "@\n1 WIFE @I" +
                       std::to_string(n) + "@\n";
            line += 3;
        }
        if (n == 4000) {
            records += "0 @N1@ NOTE first\nsecond\n";
            // The note itself is the line joined to, and "second", one line below, is the line
            // joined: 26005 and 26006.
            joinedto = line;
            joined = line + 1;
            line += 2;
        }
        if (n == 6000) {
            records += "0 @N2@ NOTE long\n";
            // Each line is 1008 bytes, so 4600 of them make one record of about 4.6 million bytes.
            for (int c = 0; c < 4600; ++c) records += "1 CONC " + std::string(1000, 'c') + "\n";
            line += 4601;
        }
        if (n == 9000) {
            records += "0 @N3@ NOTE x\n1SEX M\n";
            // The faulty line comes after the long note, so its number is right only if the note's
            // 4601 lines were all counted: 63109.
            malformed = line + 1;
            line += 2;
        }
    }
    const std::string file = gedcom(records);
    platform::ThreadBudget threads(8);
    ImportOptions options = marriednames();
    // The memory and pipe imports share this budget one after the other. The third import gets the
    // same index option but no budget, so that threads are the one difference in its options.
    options.threads = &threads;
    DatabaseModel frommemory, frompipe, onone;
    const ImportResult r = import(file, frommemory, options);
    ASSERT_TRUE(r.ok) << r.error;
    PipeBuffer pipe(file);
    std::istream in(&pipe);
    const ImportResult piped = importgedcom(in, options, frompipe);
    ASSERT_TRUE(piped.ok) << piped.error;
    const ImportResult alone = import(file, onone, marriednames());
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(threads.free(), 8u);  // every thread given back

    ASSERT_EQ(frommemory.individuals.size(), static_cast<std::size_t>(kCount));
    for (int n = 1; n <= kCount; ++n) {
        const Individual& indiv = frommemory.individuals[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(indiv.given, n % 500 == 0 ? "Zo\x89" : "G" + std::to_string(n));
        ASSERT_EQ(indiv.year, 1000 + n % 900);
        ASSERT_EQ(indiv.birthplace, "P" + std::to_string(n % 13));
        // Couples are numbered by their even member: 7 and 8 both give 4.
        ASSERT_EQ(indiv.marriage, (n + 1) / 2);
    }
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "line " + std::to_string(joined) + ": text without a level number joined to line " +
                                  std::to_string(joinedto),
                              "line " + std::to_string(malformed) + ": malformed line (no blank after the level number), skipped"}));
    EXPECT_EQ(piped.messages, r.messages);
    EXPECT_EQ(alone.messages, r.messages);
    const auto files = databasefiles(frommemory), pipedfiles = databasefiles(frompipe), alonefiles = databasefiles(onone);
    ASSERT_EQ(pipedfiles.size(), files.size());
    ASSERT_EQ(alonefiles.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(pipedfiles[i].bytes, files[i].bytes) << files[i].name;
        EXPECT_EQ(alonefiles[i].bytes, files[i].bytes) << files[i].name;
    }
}

TEST(GedcomImport, AStreamThatFailsOnAReadingThreadFailsTheImportWithItsReason) {
    std::string records;
    // Four MiB of records give reading threads enough to do, and the error must come back from
    // them to the caller.
    for (int n = 1; records.size() < (4u << 20); ++n)
        records += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME G /S" + std::to_string(n) + "/\n";
    const std::string file = gedcom(records);
    platform::ThreadBudget threads(8);
    ImportOptions options;
    options.threads = &threads;
    // The first point lies in the middle of the file. The second leaves ten bytes: seven of the
    // trailer line and the last three of the last NAME line, so even a failure in the final record
    // must not pass as a short file.
    for (std::size_t good : {file.size() / 2, file.size() - 10}) {
        FailingBuffer failing(file, good, 4096);
        std::istream in(&failing);
        // Without this the read functions of istream would catch the exception and only set
        // badbit, and the reason checked below would be lost.
        in.exceptions(std::ios::badbit);
        DatabaseModel model;
        const ImportResult r = importgedcom(in, options, model);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.starts_with("the file cannot be read (")) << r.error;
        EXPECT_NE(r.error.find("the disk went away"), std::string::npos) << r.error;
        EXPECT_TRUE(model.individuals.empty());
        // The failing path must give its threads back too, or the second round would start with
        // fewer than eight.
        EXPECT_EQ(threads.free(), 8u);
    }
}

TEST(GedcomImport, TheStampTakesInEveryByteOfALargeFileInOrder) {
    // Megabytes of notes, so that most of the file is read, and hashed, on the thread that cuts it.
    std::string notes;
    for (int i = 0; notes.size() < (3u << 20); ++i) notes += "0 @N" + std::to_string(i) + "@ NOTE a note of some length\n";
    const std::string file = gedcom(notes + kFamily);
    platform::ThreadBudget threads(8);
    ImportOptions onthreads;
    onthreads.threads = &threads;
    const auto stampof = [&](const std::string& f) {
        DatabaseModel m;
        // EXPECT is used because the lambda returns a value, and the ASSERT macros of GoogleTest
        // can only return from a function without one.
        EXPECT_TRUE(import(f, m, onthreads).ok);
        return m.stamp;
    };
    const auto stamp = stampof(file);
    DatabaseModel alone;
    ASSERT_TRUE(import(file, alone).ok);
    // The stamp must not depend on which thread reads the bytes or on how they are divided.
    EXPECT_EQ(alone.stamp, stamp);  // read on the importer's thread alone
    std::string changed = file;
    changed[changed.size() * 3 / 4] ^= 1;  // one byte inside a note, far into the file
    EXPECT_NE(stampof(changed), stamp);
    // The added text is no part of any record and the import still succeeds, yet the stamp must
    // differ. Bytes after the trailer therefore have to be read and hashed as well.
    EXPECT_NE(stampof(file + "after the end\n"), stamp);  // past the TRLR line too
}

}  // namespace
}  // namespace ttafel::gedcom
