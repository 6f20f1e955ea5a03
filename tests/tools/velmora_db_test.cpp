/*
 * Follows a database description through its whole path: text is parsed into a model, the model is
 * turned into the bytes of the suite's files, and those bytes are dumped as text again. Most tests
 * share kDescription, so a change to it alters expected values in several of them. The damage test
 * alters the bytes between writing and dumping. The last test runs the built velmora-db through a
 * shell, which covers its exit statuses and messages.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "database/database_fixture.h"
#include "database_dump.h"
#include "gedcom/database_writer.h"
#include "description.h"
#include "platform/text.h"

namespace ttafel::dbtool {
namespace {

// A raw string, so \x1b reaches the parser as four characters and the parser has to decode it.
// Fields of an indiv line are surname, given name, sex, year, place and flags; empty or absent
// ones take defaults.
const char* const kDescription = R"(# a small database
stamp TEST01
index married
sortkeys 1 2
indiv SMITH | John | M | 1850 | Boston | ail=1 dil=2
indiv WARD | Ellen | F | 1855 | Lynn
indiv MÜLLER | Hans | | | Köln | keep
indiv WARD | Alice | F | 1880 | | keep
marriage 1 2
select 1 3
selectbyte 2 7
list 1 2 3
list
relblock 2
setup 2 printer=1 width=132 length=72 "\x1b@" "\x1bE" "" "" "\x12"
)";

// A failed parse is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The empty model returned then keeps the caller from reading an empty optional.
gedcom::DatabaseModel parsed(std::string_view text) {
    DescriptionError error;
    auto model = parsedescription(text, error);
    EXPECT_TRUE(model) << error.line << ": " << error.message;
    return model ? *model : gedcom::DatabaseModel{};
}

TEST(Description, GivesTheModelItDescribes) {
    gedcom::DatabaseModel m = parsed(kDescription);
    EXPECT_EQ(std::string(m.stamp.begin(), m.stamp.end()), "TEST01");
    EXPECT_TRUE(m.marriedindex);
    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(m.individuals.size(), 4u);
    // ail takes the two bits above dil: 1 * 4 + 2 = 6.
    EXPECT_EQ(m.individuals[0].intflags, 6);
    EXPECT_EQ(m.individuals[2].surname, "M\x9aLLER");  // code page 437
    // The description leaves this sex blank, and M is the default.
    EXPECT_EQ(m.individuals[2].sex, 'M');
    EXPECT_EQ(m.individuals[2].year, 0);
    EXPECT_EQ(m.individuals[2].intflags, 128);
    EXPECT_EQ(m.individuals[0].marriage, 1);
    EXPECT_EQ(m.individuals[1].marriage, 1);
    EXPECT_EQ(m.individuals[3].marriage, 0);
    // One byte for each individual: "select 1 3" sets the first and third to 1, "selectbyte 2 7"
    // stores 7 for the second, and the fourth stays 0.
    EXPECT_EQ(*m.selection, (std::vector<std::uint8_t>{1, 7, 1, 0}));
    ASSERT_TRUE(m.lists);
    // A list line without numbers still makes a list, an empty one.
    EXPECT_EQ(*m.lists, (std::vector<gedcom::RelList>{{1, 2, 3}, {}}));
    ASSERT_EQ(m.setups.size(), 1u);
    EXPECT_EQ(m.setups[0].width, 132);
    EXPECT_EQ(m.setups[0].control[0], "\x1b@");
}

TEST(Description, ReportsTheLineOfEachMistake) {
    struct Case {
        const char* text;
        int line;
    };
    // Several cases sit just past a limit: ail has two bits, so 4 is too large; the table has room
    // for nine setups, so 10 is refused; a width is one byte, so 300 does not fit.
    const Case cases[] = {
        {"stamp TOOLONG1", 1},
        {"indiv A\nfrobnicate", 2},
        {"indiv | John", 1},
        {"indiv A | | | 18x0", 1},
        {"indiv A | | | | | ail=4", 1},
        {"indiv A | | MF", 1},
        {"indiv A\nmarriage 1", 2},
        {"indiv A\nselect 3-2", 2},
        {"setup 10", 1},
        {"setup 1 width=300", 1},
        {"sortkeys 1 2 3 4 5 6 7 8", 1},
        {"files name=../X.NAM", 1},
        {"indiv A\nmarriage 1 2", 0},  // individual 2 is not described
        {"indiv A\nselect 2", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        DescriptionError error;
        EXPECT_FALSE(parsedescription(k.text, error));
        EXPECT_EQ(error.line, k.line);
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(Description, CodePageTextBothWays) {
    // ö is two bytes in UTF-8 and the single byte \x94 in code page 437.
    EXPECT_EQ(utf8tocp437("Köln"), "K\x94ln");
    EXPECT_EQ(cp437toutf8("K\x94ln"), "Köln");
    // Input that cannot be converted gives no result at all, not a partly converted text.
    EXPECT_FALSE(utf8tocp437("\xe2\x82"));  // cut short
    EXPECT_FALSE(utf8tocp437("€"));         // not in the code page
    EXPECT_FALSE(utf8tocp437("\xc1\x81"));  // an overlong form of "A"
}

TEST(DatabaseWriter, DumpsShowWhatWasWritten) {
    gedcom::DatabaseModel m = parsed(kDescription);
    // Four individuals and a header record make five records. Hans has no year in the description
    // and is shown with year 0.
    EXPECT_EQ(dumpfile(gedcom::namefilebytes(m), FileKind::Name),
              "NAME file: 5 records\n"
              "header: signature \"N\" indivcount 4 stamp \"TEST01\"\n"
              "indiv 1: surname \"SMITH\" given \"John\" sex \"M\" year 1850 intflags 6 (ail 1 dil 2) placeptr 2 marrptr 1\n"
              "indiv 2: surname \"WARD\" given \"Ellen\" sex \"F\" year 1855 intflags 0 (ail 0 dil 0) placeptr 3 marrptr 1\n"
              "indiv 3: surname \"MÜLLER\" given \"Hans\" sex \"M\" year 0 intflags 128 (ail 0 dil 0 keep) placeptr 4 marrptr 0\n"
              "indiv 4: surname \"WARD\" given \"Alice\" sex \"F\" year 1880 intflags 128 (ail 0 dil 0 keep) placeptr 0 marrptr 0\n");
    // Marriages and places share one numbering. The marriage takes pointer 1, so the places start
    // at 2, and these are the numbers the NAME records above refer to.
    EXPECT_EQ(dumpfile(gedcom::miscfilebytes(m), FileKind::Misc),
              "MISC file: 5 records\n"
              "header: signature \"M\" stamp \"TEST01\"\n"
              "pointer 1: marriage spouse1 1 spouse2 2\n"
              "pointer 2: place \"Boston\"\n"
              "pointer 3: place \"Lynn\"\n"
              "pointer 4: place \"Köln\"\n");
    // Ellen is indexed as a SMITH; Alice keeps WARD.
    EXPECT_EQ(dumpfile(gedcom::indexfilebytes(m), FileKind::Index),
              "INDEX file: 26 bytes\n"
              "header: signature \"X\" hdrbyte 146 (length 18, married names) stamp \"TEST01\" entrycount 4\n"
              "sortkeys: 1 2\n"
              "entry 1: 3\nentry 2: 2\nentry 3: 1\nentry 4: 4\n");
    // Three of the four bytes are non-zero, hence selcount 3. Individual 2 counts as selected, and
    // its unusual value 7 gets a line of its own.
    EXPECT_EQ(dumpfile(gedcom::selectfilebytes(m), FileKind::Select),
              "SELECT work file: 2 records\n"
              "header: signature \"W\" type 5 stamp \"TEST01\" extrahdr 0 selindivcount 4 selcount 3\n"
              "selected: 1-3\nbyte 2: 7\n");
    // With "relblock 2" a block holds two entries. Block 5 is followed by its entries in records 6
    // and 7, block 8 by the third entry in record 9. Records 3 and 4 hold the starts of the two
    // lists.
    EXPECT_EQ(dumpfile(gedcom::relfilebytes(m), FileKind::Rel),
              "REL work file: 9 records\n"
              "header: signature \"W\" type 3 stamp \"TEST01\" lastlist 1\n"
              "list 0: 1 2 3 (blocks 5 8)\n"
              "list 1: (blocks)\n");
    // Setup 2 alone is described, so setup 1 has no tag. Control strings are shown at full field
    // width, with \xff filling the unused bytes.
    std::string setup = dumpfile(gedcom::setuptablebytes(m), FileKind::Setup);
    EXPECT_NE(setup.find("setup 1: not initialised\n"
                         "setup 2: printer 1 width 132 length 72 control "
                         "\"\\x1b@\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\" \"\\x1bE\\xff\\xff\\xff\\xff\" "
                         "\"\\xff\\xff\\xff\\xff\\xff\\xff\" \"\\xff\\xff\\xff\\xff\\xff\\xff\" "
                         "\"\\x12\\xff\\xff\\xff\\xff\\xff\"\n"),
              std::string::npos)
        << setup;
    // Two leading records and nine setups of 80 bytes, written in full although one setup is
    // described.
    EXPECT_EQ(gedcom::setuptablebytes(m).size(), 11u * 80u);
}

TEST(DatabaseWriter, EveryFileKindIsRecognised) {
    gedcom::DatabaseModel m = parsed(kDescription);
    EXPECT_EQ(detectkind(gedcom::namefilebytes(m)), FileKind::Name);
    EXPECT_EQ(detectkind(gedcom::miscfilebytes(m)), FileKind::Misc);
    EXPECT_EQ(detectkind(gedcom::indexfilebytes(m)), FileKind::Index);
    EXPECT_EQ(detectkind(gedcom::selectfilebytes(m)), FileKind::Select);
    EXPECT_EQ(detectkind(gedcom::relfilebytes(m)), FileKind::Rel);
    EXPECT_EQ(detectkind(gedcom::setuptablebytes(m)), FileKind::Setup);
    // An empty file has no first byte to judge by.
    EXPECT_EQ(detectkind(gedcom::Bytes{}), FileKind::Unknown);
}

TEST(DatabaseWriter, PartsNotDescribedWriteNoFile) {
    gedcom::DatabaseModel m = parsed("indiv A");
    // Selection, lists and setups are optional in a model; without them the writers give no bytes
    // at all.
    EXPECT_TRUE(gedcom::selectfilebytes(m).empty());
    EXPECT_TRUE(gedcom::relfilebytes(m).empty());
    EXPECT_TRUE(gedcom::setuptablebytes(m).empty());
}

TEST(DatabaseDump, ShowsDamageInsteadOfFollowingIt) {
    gedcom::DatabaseModel m = parsed(kDescription);
    gedcom::Bytes rel = gedcom::relfilebytes(m);
    // Record 8 starts at byte 7 * 12, and its link to the next block is at offset 6.
    putint16(rel.data() + 7 * 12 + 6, 5);  // the second block leads back to the first
    EXPECT_NE(dumpfile(rel, FileKind::Rel).find("(the chain loops back to block 5)"), std::string::npos);
    gedcom::Bytes name = gedcom::namefilebytes(m);
    name[100 + 20] = 9;  // an unread byte of individual 1
    // Five records of 100 bytes less 30 leave 470: four whole records and a partial one of 70
    // bytes.
    name.resize(name.size() - 30);
    std::string dumped = dumpfile(name, FileKind::Name);
    EXPECT_NE(dumped.find("  other bytes: 20=9\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("partial record: 70 bytes\n"), std::string::npos);
}

}  // namespace
}  // namespace ttafel::dbtool

namespace ttafel::dbtool {
namespace {

TEST(DemoDatabase, TheBundledDescriptionMakesAWholeDatabase) {
    std::ifstream in(std::string(TTAFEL_SOURCE_DIR) + "/demo/demo.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gedcom::DatabaseModel m = parsed(text);
    // Lower bounds, so that the demo can grow without a change here. A description file that could
    // not be opened would give empty text and fail here.
    EXPECT_GE(m.individuals.size(), 50u);
    EXPECT_TRUE(m.marriedindex);
    EXPECT_TRUE(m.selection);
    EXPECT_TRUE(m.lists);
    EXPECT_GE(m.setups.size(), 2u);
    EXPECT_EQ(gedcom::modelproblem(m), "");
    // The names of the default hand-over block.
    EXPECT_EQ(m.files.name, "DEMO.NAM");
    EXPECT_EQ(m.files.setup, "PRINTER.TBL");
}

}  // namespace
}  // namespace ttafel::dbtool

namespace ttafel::dbtool {
namespace {

// Runs the built velmora-db with `args`; gives its exit status and output.
int runtool(const std::string& args, std::string& output) {
    // The shell splits the arguments, so a path with blanks would need quoting by the caller. 2>&1
    // puts error messages into the same output.
    std::string command = std::string(TTAFEL_BINARY_DIR) + "/velmora-db " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    output.clear();
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status, not the exit status itself. A tool ended by a signal gives -1,
    // which matches none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VelmoraDbCommand, CreatesDumpsAndReportsMistakes) {
    testing::TestProgram t;  // for its temporary directory
    const std::string dir = t.dir.string();
    std::string out;
    ASSERT_EQ(runtool("create " + std::string(TTAFEL_SOURCE_DIR) + "/demo/demo.txt --dir " + dir, out), 0) << out;
    ASSERT_EQ(runtool("dump " + dir + "/DEMO.NAM", out), 0) << out;
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // output.
    EXPECT_EQ(out.rfind("NAME file: ", 0), 0u);
    EXPECT_NE(out.find("indiv 1: surname \"SMITH\" given \"John\""), std::string::npos);

    testing::writebytes(t, "bad.txt", {'i', 'n', 'd', 'i', 'v', ' ', 'A', '\n', 'o', 'o', 'p', 's', '\n'});
    EXPECT_EQ(runtool("create " + dir + "/bad.txt --dir " + dir, out), 1);
    EXPECT_NE(out.find("bad.txt:2: unknown line \"oops\""), std::string::npos) << out;
    EXPECT_EQ(runtool("frobnicate", out), 2);
    // 40000 is above the limit of 32767 and is refused as a usage error before a model is made.
    EXPECT_EQ(runtool("generate 40000", out), 2);
}

}  // namespace
}  // namespace ttafel::dbtool
