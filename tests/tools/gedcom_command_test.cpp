/*
 * Runs the GEDCOM import and checks what it leaves: exit status, messages, database files, and the
 * surname table and Tiny Tafel made from them. Most tests call the command inside the test process
 * through runimport; the last starts the built programs, as their terminal output is in question.
 * Each test has a TestProgram whose directory takes the files, and imports named DEMO match the
 * file names in its block, so that the same program can then work on the database. Status 0 means
 * imported, 1 an import that failed, 2 arguments that were refused.
 */
#include "gedcom_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/database_fixture.h"
#include "run_program.h"
#include "surnames/surname_table.h"
#include "surnames/table_build.h"
#include "test_program.h"

namespace ttafel::dbtool {
namespace {

namespace fs = std::filesystem;
using testing::TestProgram;

const std::string kFamily = std::string(TTAFEL_SOURCE_DIR) + "/tests/tools/gedcom/family.ged";

struct CommandRun {
    int status;
    std::string out, err;
};

CommandRun runimport(std::vector<std::string> args) {
    std::ostringstream out, err;
    commands::Streams io{out, err};
    platform::PosixFileSystem files;
    const platform::Environment environment;
    commands::System system{files, environment};
    int status = importcommand(args, io, system);
    return {status, out.str(), err.str()};
}

// early and late are numbers of individuals, not years: {7, 2, 2, 0} for DUBOIS means that Jean
// (7) is the earliest and Marie (2) the latest of two.
struct Entry {
    int early, late, rcnt, flags;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Entry's namespace;
// without it a failed comparison would print the entries as raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << e.early << ", " << e.late << ", " << e.rcnt << ", " << e.flags << "}";
}

// Builds the surname table of the database under the default block's names,
// from every individual, with the build's default limits.
std::vector<Entry> buildfrom(TestProgram& tp, int individuals) {
    auto& sel = tp.prog.sel;
    // Individuals are numbered from 1, so the flags need one element more than there are
    // individuals, and element 0 is cleared. For 7 individuals that makes 8 elements, with 1 to 7
    // selected and both counts at 7.
    sel.selflag.assign(static_cast<std::size_t>(individuals + 1), 1);
    sel.selflag[0] = 0;
    sel.filecnt = sel.slctcnt = individuals;
    // Enter keeps the default table size, 0 is the interest level, and the second Enter keeps the
    // default group size.
    tp.typekeys({"Enter", "0", "Enter"});
    surnames::buildtable(tp.prog);
    std::vector<Entry> out;
    const auto& t = tp.prog.table;
    for (int i = 1; i <= t.NS; ++i) out.push_back({t.earlyindiv[i], t.lateindiv[i], t.RCNT[i], t.tflags[i]});
    return out;
}

TEST(GedcomImportCommand, AnImportedFamilyBuildsItsSurnameTable) {
    // The fixture (ANSEL, CRLF): Johann (1) and Marie Dubois (2) MÜLLER, their
    // son Karl (3) married to Anna SCHMIDT (4), their daughter Lisa (5, a
    // malformed birth line, christened 1880), Peter SCHMIDT (6, no date), Jean
    // DUBOIS (7, after 1790).
    struct Case {
        bool married;
        std::vector<Entry> entries;  // DUBOIS, MÜLLER, SCHMIDT
    } cases[] = {
        {false, {{7, 2, 2, 0}, {1, 5, 3, 0}, {4, 4, 2, 0}}},
        {true, {{7, 7, 1, 0}, {1, 5, 5, 0}, {6, 6, 1, 64}}},
    };
    // Both runs count 7 individuals, 2 + 3 + 2 and 1 + 5 + 1. With married names Marie (2) leaves
    // DUBOIS and Anna (4) leaves SCHMIDT for MÜLLER, whose count rises from 3 to 5 while Johann
    // and Lisa stay its earliest and latest.
    for (const auto& c : cases) {
        TestProgram tp;
        std::vector<std::string> args = {kFamily, "--dir", tp.dir.string(), "--name", "DEMO"};
        if (c.married) args.push_back("--married-names");
        CommandRun r = runimport(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // A malformed line does not fail the import. All of err is compared, so any further
        // message would fail the test.
        EXPECT_EQ(r.err, kFamily + ": line 38: malformed line (no blank after the level number), skipped\n");
        EXPECT_NE(r.out.find("  individuals:          7\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  skipped lines:        2\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  character set:        ANSEL\n"), std::string::npos) << r.out;
        EXPECT_EQ(buildfrom(tp, 7), c.entries) << "married names " << c.married;
    }
}

TEST(GedcomImportCommand, AnImportedTreeGoesThroughF3AndF5IntoATinyTafel) {
    TestProgram tp;
    ASSERT_EQ(runimport({kFamily, "--dir", tp.dir.string(), "--name", "DEMO", "--married-names"}).status, 0);
    tp.prog.block.pstring[3] = "\r";  // the printer's line end; a file line ends in CR LF
    // The table of the whole file, then the report into the TTAFEL file; the
    // idle polls let the build and the report run without finding a key.
    tp.typekeys({"F3", "A", "Enter", "0", "Enter", "idle:20", "x",
                 "F5", "1", "0", "Enter", "3", "idle:20", "x"});
    tp.run();
    auto report = testing::readbytes(tp, "DEMO.TT");
    // Marie and Anna are grouped under their husbands' MÜLLER; Peter SCHMIDT
    // has no year; Lisa, the latest MÜLLER, no place.
    EXPECT_EQ(std::string(report.begin(), report.end()),
              "\r"
              "F Velmora Lineage Suite (DEMO.NAM      )\r\n"
              "Z 3     T=7  F=7\r\n"
              "D120 1790 1790 DUBOIS\r\n"
              "M460 1820 1880 M\x9ALLER\\Z\x81rich, Schweiz\r\n"
              "S530           SCHMIDT\r\n"
              "W 21 Dec 1993  \r\n");
}

TEST(GedcomImportCommand, TextsAndPlacesAsWritten) {
    TestProgram tp;
    ASSERT_EQ(runimport({kFamily, "--dir", tp.dir.string(), "--name", "DEMO"}).status, 0);
    auto names = testing::readbytes(tp, "DEMO.NAM");
    auto misc = testing::readbytes(tp, "DEMO.MSC");
    std::string all(names.begin(), names.end()), places(misc.begin(), misc.end());
    // The database holds its text in the IBM PC character set, where 9A is Ü, 81 is ü and 82 is é.
    // The blanks after the name are its padding.
    EXPECT_NE(all.find("M\x9ALLER              "), std::string::npos);
    EXPECT_NE(places.find("Z\x81rich, Schweiz"), std::string::npos);
    EXPECT_NE(places.find("Montb\x82liard"), std::string::npos);
    EXPECT_NE(places.find("New Glarus, Green Coun"), std::string::npos);
}

TEST(GedcomImportCommand, ACharsetNamedOnTheCommandLineOverridesTheFilesOwn) {
    TestProgram tp;
    CommandRun r = runimport({kFamily, "--dir", tp.dir.string(), "--name", "DEMO", "--charset", "ansi"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  character set:        ANSI (Windows-1252)\n"), std::string::npos) << r.out;
    auto misc = testing::readbytes(tp, "DEMO.MSC");
    // ANSEL writes the umlaut as a mark, byte E8, before the letter u. Read as Windows-1252, E8 is
    // a letter, stored here as 8A, and the u stays a plain letter after it.
    EXPECT_NE(std::string(misc.begin(), misc.end()).find("Z\x8Aurich"), std::string::npos);  // ANSEL's mark as è
}

std::string filetext(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GedcomImportCommand, AFailedImportLeavesTheDirectoryAsItWas) {
    TestProgram tp;
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the import starts. Each failure below has to leave it alone.
    std::ofstream(tp.path("DEMO.NAM")) << "an earlier database";

    // Too many individuals.
    std::string big = "0 HEAD\n1 CHAR ASCII\n";
    // The numbers run to 32768, one above the limit, so this is the smallest count that is
    // refused.
    for (int n = 1; n <= 32768; ++n) big += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME A /B/\n";
    big += "0 TRLR\n";
    std::ofstream(tp.path("big.ged")) << big;
    CommandRun r = runimport({tp.path("big.ged"), "--dir", tp.dir.string(), "--name", "DEMO"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "velmora-db import: " + tp.path("big.ged") +
            ": the file holds 32768 individuals; a database holds at most 32767, so nothing was "
            "written\n");

    // A stop at a malformed line.
    r = runimport({kFamily, "--dir", tp.dir.string(), "--name", "DEMO", "--stop-on-error"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("import stopped at the malformed line 38; nothing was written"), std::string::npos);

    // A file that cannot be replaced: a folder has the INDEX file's name.
    fs::create_directory(tp.path("DEMO.IDX"));
    r = runimport({kFamily, "--dir", tp.dir.string(), "--name", "DEMO"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("velmora-db import: cannot replace " + tp.path("DEMO.IDX") +
                                ": Is a directory; " + tp.dir.string() + " was left as it was\n"))
        << r.err;
    // The folder has to go so that the next run can reach its own cause of failure and the listing
    // at the end does not find it.
    fs::remove(tp.path("DEMO.IDX"));

    // A SIGTERM that came during the import, held back here as the import
    // holds it back, and taken before it ends the tests.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // Blocked before it is raised, the signal stays pending and does not end the process; the
    // import has to notice it by itself.
    pthread_sigmask(SIG_BLOCK, &term, &before);
    ::raise(SIGTERM);
    r = runimport({kFamily, "--dir", tp.dir.string(), "--name", "DEMO"});
    const timespec now{};
    // The zero timeout makes this a poll. It takes the pending SIGTERM away, which must happen
    // before the old mask returns: unblocked while pending, it would end the test program. It also
    // shows that the import left the signal to its caller.
    EXPECT_EQ(sigtimedwait(&term, nullptr, &now), SIGTERM);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("velmora-db import: stopped by SIGTERM; " + tp.dir.string() +
                                " was left as it was\n"))
        << r.err;

    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tp.dir)) left.push_back(e.path().filename().string());
    // A directory is listed in no set order, so the names are sorted; capitals sort before small
    // letters, which puts DEMO.NAM first. Comparing the full list also catches work files left by
    // any of the four failed runs.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DEMO.NAM", "big.ged"}));
    EXPECT_EQ(filetext(tp.path("DEMO.NAM")), "an earlier database");
}

TEST(GedcomImportCommand, WorkFilesAndNames) {
    TestProgram tp;
    // Without --name the base name comes from the GEDCOM file, family.ged giving FAMILY. An
    // individual is accepted with or without the @ signs.
    CommandRun r = runimport({kFamily, "--dir", tp.dir.string(), "--select", "ancestors:I5", "--list",
                       "descendants:@I1@"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"FAMILY.NAM", "FAMILY.MSC", "FAMILY.IDX", "FAMILY.SEL", "FAMILY.REL"})
        EXPECT_TRUE(fs::exists(tp.path(name))) << name;

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    } bad[] = {
        {{}, "too few arguments"},
        {{kFamily, "--name", "TOOLONGNAME"}, "the base name must be"},
        {{kFamily, "--name", "../X"}, "the base name must be"},
        {{kFamily, "--select", "cousins:I1"}, "--select takes ancestors:XREF or descendants:XREF"},
        {{kFamily, "--dir"}, "the option --dir needs a value"},
        {{kFamily, "--charset", "EBCDIC"},
         "--charset takes UTF-8, ANSEL, ANSI or IBMPC, not EBCDIC"},
        {{kFamily, "--frobnicate"}, "unknown option --frobnicate"},
        {{kFamily, "other.ged"}, "too many arguments"},
    };
    for (const auto& b : bad) {
        CommandRun run = runimport(b.args);
        // Arguments refused as such give 2. The unknown I42 below gives 1, because it is well
        // formed and it takes the file to tell that it is missing.
        EXPECT_EQ(run.status, 2) << b.says;
        EXPECT_NE(run.err.find(b.says), std::string::npos) << run.err;
    }
    r = runimport({kFamily, "--dir", tp.dir.string(), "--list", "ancestors:I42"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the file has no individual @I42@"), std::string::npos);
}

TEST(GedcomImportCommand, FileNamesAndContentsReachTheTerminalEscapedFromBothPrograms) {
    TestProgram tp;
    const std::string hostile = "tree\x1b]0;owned\x07.ged";  // a title set, were it written raw
    std::ofstream(tp.path(hostile), std::ios::binary)
        << "0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME A /B/\n1 A\x1b[2J\x9b y\n0 TRLR\n";
    // Caret notation: ESC (1B) is shown as ^[ and BEL (07) as ^G, while the printable characters
    // stay as they are.
    const std::string shown = "tree^[]0;owned^G.ged";
    const struct {
        const char* program;
        std::vector<std::string> args;
    } runs[] = {{"velmora-db", {"import"}}, {"ttafel", {"gedcom"}}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.program);
        // The first file exists and is malformed at its fifth line, where the tag A runs into ESC;
        // the second does not exist. So both a name and a file's content reach the messages of
        // each program.
        for (const std::string& file : {hostile, "no" + hostile}) {
            std::vector<std::string> args = run.args;
            args.push_back(file);
            const testing::ProgramRun r = testing::runbuilt(run.program, args, tp.dir);
            // 9B is looked for as well because it is the one-byte form of ESC [ on terminals that
            // take eight-bit controls.
            EXPECT_EQ(r.err.find_first_of("\x1b\x07\x9b"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find_first_of("\x1b\x07\x9b"), std::string::npos) << r.out;
            const std::string said = file == hostile
                                         ? shown + ": line 5: malformed line (tag followed by '^[')"
                                         : "no" + shown + ": cannot read";
            EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace ttafel::dbtool
