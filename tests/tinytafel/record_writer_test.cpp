/*
 * Runs the report writer against a recording channel and compares the captured bytes with the
 * example report. The database files are opened first, then the channel and line ends are set, and
 * only then does the writer run. Tests of the whole report go through writereport, while tests of
 * a single surname line build a one-entry table and call writeentry. Keys queued on the test
 * program answer the writer's pauses and write errors.
 */
#include "tinytafel/record_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "database/open_files.h"
#include "platform/doubles/scripted.h"
#include "platform/text.h"
#include "surnames/browse_fixture.h"
#include "surnames/soundex.h"
#include "tinytafel/report_fixture.h"

namespace ttafel {
namespace {

using testing::TestProgram;

// The report written into a recording channel, as F5 leaves things for the writer.
void openforwriting(TestProgram& t, platform::OutputRecord& out) {
    t.prog.today = "21 Dec 1993";
    database::opennamefile(t.prog);
    database::openmiscfile(t.prog);
    // ASSERT_TRUE leaves only this function, and it compiles here only because the function
    // returns void.
    ASSERT_TRUE(t.prog.db.openok);
    auto& rpt = t.prog.report;
    rpt.output = std::make_unique<platform::RecordingOutput>(out);
    rpt.rptdest = tinytafel::dest::kFile;
    // The carriage return here and the line feed in eolextra together give the CR LF that ends the
    // example's lines.
    t.prog.block.pstring[3] = "\r";
    rpt.eolextra = "\n";
    t.prog.form.exitkey = 0;
}

class ExampleReport : public ::testing::Test {
  protected:
    void SetUp() override { testing::setupexample(t); }
    // Files are opened and the report is written at the moment of the call, so a test makes its
    // changes to t first.
    std::string write() {
        openforwriting(t, out);
        tinytafel::writereport(t.prog);
        return out.bytes;
    }
    TestProgram t;
    platform::OutputRecord out;
};

TEST_F(ExampleReport, IsWrittenByteForByte) {
    EXPECT_EQ(write(), testing::examplereport());
}

TEST_F(ExampleReport, ZLineNamesTheLimitInForce) {
    struct Case {
        int minlevel;
        int rptmingroup;
        std::string zline;
        bool jones;
    };
    // JONES has 12 individuals and levels 1 and 2, SMITH has 45 and levels 3 and 1. Minimum level
    // 2 keeps both, so T=12+45=57. A minimum group of 20 drops JONES for its size, and level 3
    // drops it because neither end reaches 3, which leaves T=45. F stays at the 1234 individuals
    // of the file.
    const std::vector<Case> cases = {
        {2, 1, "Z 2     I=2  T=57  F=1234", true},
        {0, 20, "Z 1     M=20  T=45  F=1234", false},
        {3, 1, "Z 1     I=3  T=45  F=1234", false},
    };
    for (const Case& c : cases) {
        TestProgram p;
        testing::setupexample(p);
        platform::OutputRecord rec;
        openforwriting(p, rec);
        p.prog.table.minlevel = c.minlevel;
        p.prog.report.rptmingroup = c.rptmingroup;
        tinytafel::writereport(p.prog);
        // The line ends on both sides make this a match of the whole Z line, so an extra field in
        // it would fail the test.
        EXPECT_NE(rec.bytes.find("\r\n" + c.zline + "\r\n"), std::string::npos) << c.zline;
        EXPECT_EQ(rec.bytes.find("JONES") != std::string::npos, c.jones) << c.zline;
        EXPECT_NE(rec.bytes.find("SMITH"), std::string::npos) << c.zline;
    }
}

TEST_F(ExampleReport, MarginAndOffsetShiftEveryLine) {
    t.prog.report.rptmargin = 3;
    t.prog.report.rptoffset = 1;
    std::string expected;
    const std::string plain = testing::examplereport();
    // The walk relies on the example ending in CR LF: each step takes one line with its line end,
    // and the last step lands exactly on plain.size().
    for (size_t start = 0; start < plain.size();) {
        const size_t end = plain.find("\r\n", start) + 2;
        // Margin 3 with offset 1 gives 3-1=2 blanks before each line.
        expected += "  " + plain.substr(start, end - start);
        start = end;
    }
    EXPECT_EQ(write(), expected);
}

TEST_F(ExampleReport, HeaderFieldsStartingWithABlankAreLeftOut) {
    auto& h = t.prog.header;
    h.NAME = fitted(" Pat Example", 29);
    h.ADDR1 = std::string(26, ' ');
    h.ADDR2 = std::string(26, ' ');
    // A phone number of zeros is left out as well, although it does not start with a blank.
    h.PHONE = "(000)000-0000";
    h.SVC = fitted("CIS", 10);
    h.REM3 = fitted("Last remark", 31);
    h.REM1 = std::string(26, ' ');
    const std::string report = write();
    // Two lines of 15 characters plus CR LF make 34, and the 8 characters of "F Velmor" make 42.
    // Reaching the F line there proves that no N, A or T line and no first remark came between. "S
    // CIS" is padded from 5 characters to 15.
    EXPECT_EQ(report.substr(0, 42), "S CIS          \r\nR Last remark  \r\nF Velmor");
}

TEST_F(ExampleReport, EntriesMarkedForDeletionAreNeitherCountedNorWritten) {
    // Entry 1 is JONES, so the count falls from 2 to 1 and the total from 57 to 45.
    t.prog.table.tflags[1] |= surnames::tflag::kDeleted;
    const std::string report = write();
    EXPECT_NE(report.find("Z 1     T=45  F=1234\r\n"), std::string::npos);
    EXPECT_EQ(report.find("JONES"), std::string::npos);
}

TEST_F(ExampleReport, SoundexOrderChangesOnlyTheOrderOfTheSurnameLines) {
    // seq holds entry numbers and is used from index 1, so this swap makes the writer visit SMITH
    // before JONES.
    t.prog.table.seq[1] = 2;
    t.prog.table.seq[2] = 1;
    std::string expected = testing::examplereport();
    const std::string jones = "J520     .    :JONES\r\n";
    const std::string smith = "S530 1750*1920.SMITH\\Boston, MA/Chicago, IL\r\n";
    // The two lines are neighbours in the example, so one replacement over their joint length
    // swaps them.
    expected.replace(expected.find(jones), jones.size() + smith.size(), smith + jones);
    EXPECT_EQ(write(), expected);
}

TEST_F(ExampleReport, EscAtTheWaitingPromptEndsTheReportWithoutTheWLine) {
    std::vector<std::string> waits;
    t.keyboard.onwait = [&] { waits.push_back(t.statusline()); };
    t.typekeys({"x", "Esc"});  // a key while writing, then Esc at the prompt
    const std::string report = write();
    const std::string expected = testing::examplereport();
    // The pause comes after the first surname line: JONES is already out, SMITH is not, and the
    // closing W line is missing too.
    EXPECT_EQ(report, expected.substr(0, expected.find("S530")));
    ASSERT_GE(waits.size(), 1u);
    EXPECT_EQ(waits[0].substr(27, 24), "WAITING at Surname #1...");
}

TEST_F(ExampleReport, KeyAtTheWaitingPromptGoesOn) {
    t.typekeys({"x", "Enter"});
    EXPECT_EQ(write(), testing::examplereport());
}

TEST_F(ExampleReport, EscAtAWriteErrorEndsTheReportAtOnce) {
    // The first write fails, so Esc leaves nothing recorded at all.
    out.failures = 1;
    t.typekeys({"Esc"});
    EXPECT_EQ(write(), "");
    EXPECT_TRUE(t.prog.report.abandoned);
}

// The line of one table entry whose earliest and latest individuals are given.
std::string entryline(const std::vector<gedcom::Individual>& people, int tflags, int minlevel = 0) {
    TestProgram t;
    gedcom::DatabaseModel m;
    m.individuals = people;
    testing::writemodel(t, m);
    // The fields are the record numbers of the earliest and latest individual, counted from 1,
    // then the group size, the flags and the Soundex key. With one person both record numbers are
    // 1. The key is 0, yet the tests expect the code of the surname.
    testing::settable(t, {{1, static_cast<int>(people.size()), 1, tflags, 0}});
    t.prog.table.minlevel = minlevel;
    platform::OutputRecord out;
    openforwriting(t, out);
    tinytafel::writeentry(t.prog, 1);
    return out.bytes;
}

gedcom::Individual person(std::string surname, int year, std::string place = "") {
    gedcom::Individual ind;
    ind.surname = std::move(surname);
    ind.year = static_cast<std::int16_t>(year);
    ind.birthplace = std::move(place);
    return ind;
}

TEST(SurnameLine, LayoutOfYearsSymbolsAndPlaces) {
    struct Case {
        std::vector<gedcom::Individual> people;
        int tflags;
        std::string afterkey;  // the line from column 5 on
    };
    // Bits 2-3 of tflags hold the level of the earliest individual and bits 0-1 that of the
    // latest: 15 gives two stars, 4 gives a dot and a blank. Years take four columns, so 850
    // becomes 0850, 12345 becomes 2345, and 0 or -5 stays blank. A backslash leads the earliest
    // place and a slash the latest.
    const std::vector<Case> cases = {
        // Earliest and latest the same person: the place after both marks.
        {{person("ABCDEFGHIJKLMNOPQRST", 850, "Here")},
         15,
         " 0850*0850*ABCDEFGHIJKLMNOPQRST\\Here/Here"},
        {{person("BROWN", 0), person("BROWN", -5)}, 0, "           BROWN"},
        {{person("BROWN", 12345), person("BROWN", 1900, "Leeds")}, 4, " 2345.1900 BROWN/Leeds"},
        // A place whose first character is blank is no place.
        {{person("BROWN", 1800, " York"), person("BROWN", 1900)}, 0, " 1800 1900 BROWN"},
        // A place goes into the first three blanks, even inside a surname.
        {{person("VAN   DYKE", 1650, "Leiden")}, 0, " 1650 1650 VAN\\Leiden/Leiden"},
    };
    for (const Case& c : cases) {
        const std::string line = entryline(c.people, c.tflags);
        // Four characters of code and two of line end are the least a line can have; substr(4)
        // would throw on a shorter one.
        ASSERT_GE(line.size(), 6u);
        EXPECT_EQ(line.substr(0, 4), surnames::surnamesoundex(c.people[0].surname));
        EXPECT_EQ(line.substr(4), c.afterkey + "\r\n") << c.people[0].surname;
    }
}

TEST(SurnameLine, MinimumLevelKeepsAnEntryWithOneEndAtIt) {
    // 3 << 2 puts the earliest at level 3 and the latest at 0, and one end at the minimum is
    // enough. In the second call both ends are at 2, so no byte is written.
    EXPECT_EQ(entryline({person("BROWN", 1800), person("BROWN", 1900)}, 3 << 2, 3).substr(4),
              " 1800*1900 BROWN\r\n");
    EXPECT_EQ(entryline({person("BROWN", 1800), person("BROWN", 1900)}, (2 << 2) | 2, 3), "");
}

}  // namespace
}  // namespace ttafel
