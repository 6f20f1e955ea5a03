// ttafel export and ttafel gedcom, run as built: the bytes of the paths they
// stand for (F3 and F5 to FILE; velmora-db import and then export), the
// files they never write over, and what they say when they cannot report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/headless_report.h"
#include "commands/report_request.h"
#include "commands/temp_folder.h"
#include "platform/default_block.h"
#include "platform/doubles/fault_injection.h"
#include "platform/handover_block.h"
#include "run_program.h"
#include "tinytafel/report_session.h"

namespace ttafel::commands {
namespace {

namespace fs = std::filesystem;
using testing::Answers;
using testing::runbuilt;
using testing::TestProgram;

// The programs under test run in temporary folders, so the file is named from the source tree's
// root and not relative to the folder the test happens to start in.
const std::string kFamily = std::string(TTAFEL_SOURCE_DIR) + "/tests/tools/gedcom/family.ged";
// The first number is the sequence, and 2 is the one that answeroptions turns into --order
// soundex; 0 and 1 are the lowest report level and report group the options accept.
constexpr tinytafel::ReportAnswers kSoundexFile{2, 0, 1, tinytafel::dest::kFile};

// Binary mode keeps the carriage returns and line feeds as they are, since the tests compare
// reports byte for byte. A file that cannot be opened reads as an empty string instead of raising
// an error.
std::string readfile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The options of export that give the answers.
std::vector<std::string> answeroptions(const Answers& a) {
    // Every answer is passed, even one that equals the command's default, so a case never rests on
    // the defaults. The date is fixed because the bytes are compared with those of the screen run,
    // and the day of the test must not show in them.
    return {"--base", std::string(1, a.base),
            "--max", std::to_string(a.limits.maxsurnames),
            "--min-level", std::to_string(a.limits.minlevel),
            "--min-group", std::to_string(a.limits.mingroup),
            "--order", a.report.sequence == 2 ? "soundex" : "surname",
            "--report-level", std::to_string(a.report.minlevel),
            "--report-group", std::to_string(a.report.mingroup),
            "--date", "1993-12-21"};
}

// The flags come last and default to false, so a case lists them only as far as the last one it
// sets: {answers, false, true} means no block file and a NAMEFILE from elsewhere.
struct ExportCase {
    // The one source for both sides: sessionkeys types these values into the full-screen program
    // and answeroptions passes them to the command.
    Answers answers;
    bool blockfile = false;  // a hand-over block in the folder, its lines ending in LF alone
    bool namefile = false;   // NAMEFILE given as a path from elsewhere, not the block's names
    bool header = false;     // a NAME typed with F4; --header from a file
};

// The full-screen program runs first and its report becomes the expected text; the built export
// then reads the same database files, which the screen run leaves in screen.dir. Each flag of a
// case has to be applied to both sides, or the bytes differ for a reason that is not the export's.
TEST(ExportCommand, WritesTheBytesOfF3AndF5ToFileForTheSameAnswers) {
    // Between them the cases cover the three bases, both orders, and the level and group limits.
    // The last one allows only 5 surnames, marks the table as filling, and sets all three flags
    // together.
    const ExportCase cases[] = {
        {{'A', {1000, 0, 1}, kSoundexFile}},
        {{'A', {1000, 0, 2}, {1, 0, 3, tinytafel::dest::kFile}}, false, true},
        {{'B', {1000, 0, 1}, {2, 1, 1, tinytafel::dest::kFile}}, true},
        {{'C', {1000, 1, 1}, {2, 2, 1, tinytafel::dest::kFile}}, false, false, true},
        {{'A', {5, 0, 1}, kSoundexFile, true}, true, true, true},
    };
    for (const ExportCase& c : cases) {
        const Answers& a = c.answers;
        SCOPED_TRACE(std::string(1, a.base) + " max " + std::to_string(a.limits.maxsurnames));
        HandoverBlock block = defaultblock();
        // This must come before TestProgram takes the block: the same changed block drives the
        // screen run here and is written to velmora.blk for the export below.
        if (c.blockfile) block.pstring[3] = "\n";
        TestProgram screen(block);
        testing::writemodel(screen, testing::demomodel());
        // F4 and the name go in ahead of the session's own keys, so the header is filled before
        // the report is made. The --header file below carries the same name as an N line.
        if (c.header) screen.typekeys({"F4", "Pat Example", "F1"});
        for (const std::string& key : testing::sessionkeys(a)) screen.typekeys({key});
        ASSERT_EQ(screen.run(), 1);
        const std::string expected = testing::reportbytes(screen);
        // Without this check an export that writes nothing would match a screen run that reported
        // nothing.
        ASSERT_FALSE(expected.empty());

        testing::TempFolder folder;
        std::vector<std::string> args{"export"};
        fs::path dir = screen.dir;
        // The command then starts in a folder that holds no database, so it can reach the files
        // only through the path in NAMEFILE. In the other cases it starts beside the database and
        // gets no NAMEFILE at all.
        if (c.namefile) {
            args.push_back(screen.path("DEMO.NAM"));
            dir = folder.path;
        }
        // The block goes into whichever folder the command starts in, because that is where the
        // export looks for velmora.blk.
        if (c.blockfile) {
            ASSERT_TRUE(writeblockfile((dir / "velmora.blk").string(), block));
        }
        if (c.header) args.insert(args.end(), {"--header", folder.write("header.txt", "N Pat Example\n")});
        for (const std::string& o : answeroptions(a)) args.push_back(o);
        const testing::ProgramRun run = runbuilt("ttafel", args, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
        // The warning goes to standard error and leaves the status at 0. The comparison works both
        // ways: the warning must be there when the table fills and must be missing when it does
        // not.
        EXPECT_EQ(run.err.find("table is full") != std::string::npos, a.tablefills) << run.err;
    }
}

// velmora-db import with the import's options, then ttafel export with the
// report's; and ttafel gedcom with both.
TEST(GedcomCommand, WritesWhatTheImportAndExportWrite) {
    // Kept apart because the import takes only the first list and the export only the second,
    // while gedcom is given both in one command line.
    struct Case {
        std::vector<std::string> importoptions, reportoptions;
    };
    // Base B is paired with --select and base C with --list, since those reports need the work
    // file that the import option makes. An individual can be named with or without the at signs,
    // as I1 or @I5@.
    const Case cases[] = {
        {{}, {}},
        {{"--married-names"}, {"--order", "surname"}},
        {{"--select", "descendants:I1"}, {"--base", "B"}},
        {{"--list", "ancestors:@I5@", "--charset", "ANSI"}, {"--base", "C", "--report-group", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.importoptions.empty() ? "no import options" : c.importoptions[0]);
        // Two folders, so the gedcom run cannot pick up the database that the import leaves
        // behind.
        testing::TempFolder imported, direct;
        std::vector<std::string> import{"import", kFamily};
        import.insert(import.end(), c.importoptions.begin(), c.importoptions.end());
        const testing::ProgramRun made = runbuilt("velmora-db", import, imported.path);
        ASSERT_EQ(made.status, 0) << made.err;
        // The import names its files after the GEDCOM file, so family.ged gives FAMILY.NAM. Both
        // reports get the same date, a leap day, so the clock cannot make them differ.
        std::vector<std::string> exportargs{"export", "FAMILY.NAM", "--date", "2024-02-29"};
        exportargs.insert(exportargs.end(), c.reportoptions.begin(), c.reportoptions.end());
        const testing::ProgramRun exported = runbuilt("ttafel", exportargs, imported.path);
        ASSERT_EQ(exported.status, 0) << exported.err;

        std::vector<std::string> gedcomargs{"gedcom", kFamily, "--date", "2024-02-29", "-o", "family.tt"};
        gedcomargs.insert(gedcomargs.end(), c.importoptions.begin(), c.importoptions.end());
        gedcomargs.insert(gedcomargs.end(), c.reportoptions.begin(), c.reportoptions.end());
        const testing::ProgramRun report = runbuilt("ttafel", gedcomargs, direct.path);
        EXPECT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.out, "");
        EXPECT_EQ(readfile(direct.path / "family.tt"), exported.out);
        // A default-made directory_iterator is the end, so the distance is the number of entries
        // in the folder. One entry means that gedcom left no database or work files next to its
        // report.
        EXPECT_EQ(std::distance(fs::directory_iterator(direct.path), {}), 1);  // the report alone
    }
}

// A GEDCOM file of as many individuals as a database holds, all but the last
// married in couples, each born in a town of its own: more marriages and
// places than MISC pointers reach one record for each.
std::string fulltree() {
    std::string ged = "0 HEAD\n1 CHAR ASCII\n";
    // 16383 couples make 2 * 16383 = 32766 people, and the single I32767 added after them brings
    // the tree to 32767, the largest signed 16-bit number.
    const int couples = 16383;
    for (int n = 1; n <= 2 * couples; ++n) {
        const std::string number = std::to_string(n);
        // Odd numbers are husbands and even ones wives, and (n + 1) / 2 gives both the same
        // family: 1 and 2 go to F1, 3 and 4 to F2, and 32765 and 32766 to F16383.
        ged += "0 @I" + number + "@ INDI\n1 NAME A /Smith/\n1 SEX " + (n % 2 ? "M" : "F") +
               "\n1 BIRT\n2 DATE 1800\n2 PLAC Town " + number + "\n1 FAMS @F" + std::to_string((n + 1) / 2) + "@\n";
    }
    // The last person has a surname of their own and no FAMS line, so the report shows them on a
    // separate line where a lost birth place is easy to see.
    ged += "0 @I32767@ INDI\n1 NAME B /Jones/\n1 BIRT\n2 DATE 1900\n2 PLAC Last Town\n";
    for (int f = 1; f <= couples; ++f) {
        // The inverse of the numbering above, so that both ends of each link agree: family f joins
        // I(2f - 1) and I(2f), and F16383 joins I32765 and I32766.
        ged += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(2 * f - 1) + "@\n1 WIFE @I" +
               std::to_string(2 * f) + "@\n";
    }
    return ged + "0 TRLR\n";
}

// The same tree goes through both routes. The direct report has to show the first and last town of
// the Smiths and the town of the Jones; the import has to warn of the places it drops, and the
// export from its database then shows the shorter lines.
TEST(GedcomCommand, KeepsEveryBirthPlaceWhereTheImportSaysWhatItCouldNotKeep) {
    testing::TempFolder folder;
    const std::string ged = folder.write("tree.ged", fulltree());
    // The last Smith and the Jones are past the places a suite's MISC file can point to.
    const std::string lines[] = {"J520 1900 1900 JONES\\Last Town/Last Town\r\n",
                                 "S530 1800 1800 SMITH\\Town 1/Town 32766\r\n"};
    // No database is made here, so --name supplies the name for the F line. KIN.NAM is 7
    // characters and is padded with 7 blanks to a field of 14.
    const testing::ProgramRun direct =
        runbuilt("ttafel", {"gedcom", ged, "--married-names", "--name", "KIN", "--date", "2024-02-29"}, folder.path);
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(direct.err, "");
    EXPECT_NE(direct.out.find("F Velmora Lineage Suite (KIN.NAM       )"), std::string::npos) << direct.out;
    for (const std::string& line : lines) EXPECT_NE(direct.out.find(line), std::string::npos) << line;

    const testing::ProgramRun imported = runbuilt("velmora-db", {"import", ged, "--name", "KIN"}, folder.path);
    ASSERT_EQ(imported.status, 0) << imported.err;
    // 16383 marriages and 32767 birth places would need 49150 records, which is 16383 more than
    // the 32767 the pointers reach. The whole shortfall falls on birth places, and the import
    // still succeeds with status 0.
    EXPECT_EQ(imported.err, ged +
                                ": warning: 16383 birth places not kept: the MISC file's pointers reach 32767 "
                                "records, and the tree has 16383 marriages and 32767 birth places\n");
    const testing::ProgramRun exported = runbuilt("ttafel", {"export", "KIN.NAM", "--date", "2024-02-29"}, folder.path);
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Last Town is among the dropped places, so the Jones line ends after the surname. The Smith
    // line keeps Town 1 and loses Town 32766, the other end of its range.
    EXPECT_NE(exported.out.find("J520 1900 1900 JONES\r\n"), std::string::npos) << exported.out;
    EXPECT_NE(exported.out.find("S530 1800 1800 SMITH\\Town 1\r\n"), std::string::npos) << exported.out;
}

// Each run must end with status 1, say what the file is, print no report, and leave the guarded
// file's bytes as they were.
TEST(ExportCommand, NeverWritesOverADatabaseFileTheBlockOrTheGedcomFile) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    ASSERT_TRUE(writeblockfile(t.path("velmora.blk"), defaultblock()));
    // The name report.tt belongs to no database file, so a check that compared names alone would
    // let it through; the guard has to see which file the link leads to.
    fs::create_symlink(t.path("DEMO.MSC"), t.path("report.tt"));
    // A copy, so that a guard that fails damages this folder's file and not the one in the source
    // tree.
    fs::copy_file(kFamily, t.path("family.ged"));
    struct Case {
        std::vector<std::string> args;
        // guarded is the file whose bytes must not change, which is not the output's name in the
        // link case: report.tt is given and DEMO.MSC is checked.
        std::string guarded, role;
    };
    // The output is given as -o NAME, -oNAME and --output=NAME, so that no spelling gets past the
    // guard. The last case shows that gedcom also refuses the suite's files, although it reads its
    // data from the GEDCOM file.
    const Case cases[] = {
        {{"export", "-o", "DEMO.NAM"}, "DEMO.NAM", "the NAME file"},
        {{"export", "-o", "report.tt"}, "DEMO.MSC", "the MISC file"},  // through a link
        {{"export", "DEMO.NAM", "--output=velmora.blk"}, "velmora.blk", "the hand-over block"},
        {{"export", "-oPRINTER.TBL"}, "PRINTER.TBL", "the printer setup table"},
        {{"gedcom", "family.ged", "-o", "family.ged"}, "family.ged", "the GEDCOM file"},
        {{"gedcom", "family.ged", "-o", "DEMO.IDX"}, "DEMO.IDX", "a file of the suite's database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const std::string before = readfile(t.path(c.guarded));
        const testing::ProgramRun run = runbuilt("ttafel", c.args, t.dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(": is " + c.role), std::string::npos) << run.err;
        EXPECT_EQ(readfile(t.path(c.guarded)), before);
    }
}

// The lookup finds files in any case, so a report written as DEMO.MSC beside demo.msc would be a
// second file answering to the same name. The refusal must therefore follow the lookup's rule and
// not the exact spelling.
TEST(ExportCommand, RefusesEveryNameUnderWhichTheLookupWouldFindADatabaseFile) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    fs::rename(t.path("DEMO.MSC"), t.path("demo.msc"));
    fs::rename(t.path("DEMO.IDX"), t.path("Demo.Idx"));
    // Directory order is unspecified, so the names are sorted before they are compared. An extra
    // file would show up here even if the existing ones were untouched.
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(t.dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    struct Case {
        std::string output, role;
    };
    const Case cases[] = {
        {"DEMO.MSC", "the MISC file (demo.msc)"},
        {"Demo.msc", "the MISC file (demo.msc)"},
        {"DEMO.IDX", "the INDEX file (Demo.Idx)"},
        {"demo.sel", "the select work file (DEMO.SEL)"},  // not there yet, and found once it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const testing::ProgramRun run = runbuilt("ttafel", {"export", "-o", c.output}, t.dir);
        EXPECT_EQ(run.status, 1);
        // The message gives the name as typed and then, in brackets, the name of the file it
        // stands for, so the user can see why a different spelling is refused.
        EXPECT_EQ(run.err, "ttafel export: " + c.output + ": is " + c.role + "; a report never replaces it\n");
        EXPECT_EQ(files(), before);
    }
    // The database is still whole.
    EXPECT_EQ(runbuilt("ttafel", {"export"}, t.dir).status, 0);
}

// A dash must give the same bytes as leaving out -o. Both runs carry the same --date, so that a
// change of day between them cannot make them differ.
TEST(ExportCommand, WritesStandardOutputForADash) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    const testing::ProgramRun dash = runbuilt("ttafel", {"export", "-o", "-", "--date", "1993-12-21"}, t.dir);
    const testing::ProgramRun plain = runbuilt("ttafel", {"export", "--date", "1993-12-21"}, t.dir);
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_FALSE(dash.out.empty());
    EXPECT_EQ(dash.out, plain.out);
    // Guards against the dash being taken as a file name.
    EXPECT_FALSE(fs::exists(t.path("-")));
}

TEST(ExportCommand, WithoutADatabaseSaysWhatItLookedForAndHowToNameOne) {
    testing::TempFolder empty;
    const testing::ProgramRun bare = runbuilt("ttafel", {"export"}, empty.path);
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err,
              "ttafel export: no NAMEFILE given, and DEMO.NAM, the NAME file velinit's defaults name, "
              "cannot be opened\n"
              "ttafel export: name the database's NAME file, as in: ttafel export MYTREE.NAM\n");

    // The second half repeats the run with a block in the folder. FAMILY.NAM occurs nowhere but in
    // that block, so finding it in the message proves that the name came from there and not from
    // the defaults.
    HandoverBlock block = defaultblock();
    block.fname[fnames::kNameFile] = "FAMILY.NAM";
    ASSERT_TRUE(writeblockfile((empty.path / "velmora.blk").string(), block));
    const testing::ProgramRun named = runbuilt("ttafel", {"export"}, empty.path);
    EXPECT_EQ(named.status, 1);
    // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(named.err.rfind("ttafel export: no NAMEFILE given, and FAMILY.NAM, the NAME file the hand-over "
                              "block velmora.blk names, cannot be opened\n",
                              0),
              0u)
        << named.err;
}

// With no block on disk there is no existing file to compare the output with, so the refusal has
// to rest on the path alone. A report left there would be read as the block by the next command.
TEST(ExportCommand, NeverWritesWhereTheBlockBelongsWhenThereIsNoneYet) {
    testing::TempFolder folder;
    const testing::ProgramRun run =
        runbuilt("ttafel", {"gedcom", kFamily, "-o", "velmora.blk"}, folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": is the hand-over block"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder.path / "velmora.blk"));
}

// A wrong command line ends with status 2, where a failure while working ends with 1. Each case
// also gets -o report.tt, so an empty folder afterwards proves that nothing was started.
TEST(ExportCommand, UsageErrorsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // x.ged and the NAM files do not exist, so these messages also show that the options are
    // checked before any file is opened. 1993-02-30 has the right form but is no real day, and
    // --married-names is an option of gedcom that export does not know.
    const Case cases[] = {
        {{"export", "--base", "D"}, "--base takes A, B or C, not D"},
        {{"export", "--max", "0"}, "--max takes a number from 1 to 9999, not 0"},
        {{"export", "--min-level", "4"}, "--min-level takes a number from 0 to 3, not 4"},
        {{"export", "--report-group", "x"}, "--report-group takes a number from 1 to 9999, not x"},
        {{"export", "--order", "date"}, "--order takes surname or soundex, not date"},
        {{"export", "--date", "1993-02-30"}, "--date takes a day as YYYY-MM-DD, not 1993-02-30"},
        {{"export", "A.NAM", "B.NAM"}, "too many arguments"},
        {{"export", "--married-names"}, "unknown option --married-names"},
        {{"gedcom"}, "too few arguments"},
        {{"gedcom", "x.ged", "--select", "cousins:I1"}, "--select takes ancestors:XREF or descendants:XREF, not cousins:I1"},
        {{"gedcom", "x.ged", "--charset", "EBCDIC"}, "--charset takes UTF-8, ANSEL, ANSI or IBMPC, not EBCDIC"},
        {{"gedcom", "x.ged", "--base", "B"}, "--base B reports the select work file, which only --select makes"},
        {{"gedcom", "x.ged", "--base", "C", "--select", "ancestors:I1"}, "--base C reports the relative work file"},
    };
    testing::TempFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "report.tt"});
        const testing::ProgramRun run = runbuilt("ttafel", args, folder.path);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.find("ttafel " + c.args[0] + ": " + c.message), 0u) << run.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), {}), 0) << c.message;
    }
}

TEST(ExportCommand, AnErrorNamesTheFileAndLeavesTheOutputAlone) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    // The index is missing for all the export cases, yet the ones with a wrong MISC file or header
    // must still name that file in their message.
    fs::remove(t.path("DEMO.IDX"));
    std::ofstream(t.path("header.txt")) << "N Pat Example\nA 12 Elm Street\nQ what is this\n";
    std::ofstream(t.path("long.txt")) << "N Pat Example of a name far too long for its field\n";
    std::ofstream(t.path("bad.ged")) << "0 HEAD\n1 CHAR UTF-8\n";
    std::ofstream(t.path("old.tt")) << "an earlier report";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"export"}, "ttafel export: DEMO.IDX: cannot be opened\n"},
        {{"export", "--index", "OTHER.IDX"}, "ttafel export: OTHER.IDX: cannot be opened\n"},
        {{"export", "DEMO.NAM", "--misc", "DEMO.NAM"}, "ttafel export: DEMO.NAM: Invalid MISC File\n"},
        {{"export", "--base", "C"}, "ttafel export: DEMO.IDX: cannot be opened\n"},
        {{"export", "--header", "header.txt"}, "ttafel export: header.txt:3: not a header line"},
        {{"export", "--header", "long.txt"}, "ttafel export: long.txt:1: the N line's text is longer than its 29"},
        {{"export", "--header", "gone.txt"}, "ttafel export: gone.txt: cannot read: No such file or directory\n"},
        {{"gedcom", "gone.ged"}, "ttafel gedcom: gone.ged: cannot read: No such file or directory\n"},
        {{"gedcom", "bad.ged"}, "ttafel gedcom: bad.ged: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        // The output already exists, so each case shows both that the command fails and that it
        // does not touch the earlier report on the way.
        args.insert(args.end(), {"-o", "old.tt"});
        const testing::ProgramRun run = runbuilt("ttafel", args, t.dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(readfile(t.path("old.tt")), "an earlier report");
    }
}

TEST(ExportCommand, AReportThatCannotBeWrittenLeavesTheEarlierOneWhole) {
    testing::TempFolder folder;
    const std::string old = folder.write("old.tt", "an earlier report");
    // The outcome is filled in by hand, so that only the delivery is tested and no database is
    // needed.
    ReportOutcome outcome;
    outcome.ok = true;
    outcome.bytes = "a new report";
    ReportRequest request;
    request.output = old;
    // The three calls are the stages of replacing a file: writing the new bytes, forcing them to
    // disk, and moving them over the old name. The first pair spells out its type so that the
    // compiler can deduce the element type of the list.
    for (const auto& [call, error] : {std::pair{"write", ENOSPC}, {"fsync", EIO}, {"rename", EIO}}) {
        SCOPED_TRACE(call);
        platform::FaultyCalls calls(call, error);
        platform::PosixFileSystem disk(platform::DeviceTable{}, calls);
        std::ostringstream out, err;
        Streams io{out, err, false};
        EXPECT_EQ(deliverreport(disk, outcome, request, "ttafel export: ", io), 1);
        EXPECT_EQ(err.str(), "ttafel export: " + old + ": cannot write: " + platform::errortext(error) + "\n");
        EXPECT_EQ(readfile(old), "an earlier report");
        // Only old.tt may remain; a second entry would be an unfinished new file left behind after
        // the failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), {}), 1);
    }
}

// Every file the commands reach goes through the file system they are given:
// failing each of its operations in turn fails the command with a message,
// and the earlier report stays whole.
TEST(ExportCommand, EachFailureOfTheDiskFailsTheCommandAndKeepsTheEarlierReport) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    std::ofstream(t.path("header.txt")) << "N Pat Example\n";
    fs::copy_file(kFamily, t.path("family.ged"));
    // The command runs inside the test process here, not in t.dir, so the block is named through
    // the environment and the other files by their paths under t.
    platform::Environment environment;
    environment.set("VELMORA_BLOCK", t.path("velmora.blk"));
    struct Case {
        std::vector<std::string> args;
        std::string input;  // a file read through the seam besides the block
    };
    const Case cases[] = {
        {{"export", t.path("DEMO.NAM"), "--header", t.path("header.txt")}, t.path("header.txt")},
        {{"gedcom", t.path("family.ged")}, t.path("family.ged")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--date", "1993-12-21", "-o", t.path("old.tt")});
        // Runs the command with operation number failat failing, or with none failing when it is
        // 0. The earlier report is put back first, past the faulty file system, so that every run
        // starts from the same state and the write is not counted.
        const auto run = [&](std::int64_t failat, std::vector<std::string>* log) {
            std::ofstream(t.path("old.tt")) << "an earlier report";
            platform::PosixFileSystem disk;
            platform::FaultyFileSystem faulty(disk, failat);
            System system{faulty, environment};
            std::ostringstream out, err;
            Streams io{out, err, false};
            const int status = runcommandline(args, io, system);
            if (log) *log = faulty.log();
            return std::pair{status, err.str()};
        };
        std::vector<std::string> log;
        // The run without a failure supplies the list of operations that the loop below fails one
        // by one, and the report that a successful run must produce.
        ASSERT_EQ(run(0, &log).first, 0);
        const std::string report = readfile(t.path("old.tt"));
        EXPECT_NE(report, "an earlier report");
        // If a file were reached by some other way, it would be missing from the log and the loop
        // would never fail it, so the expected operations are checked by name first.
        for (const std::string& what : {"open " + t.path("velmora.blk"), "open " + c.input, "read " + c.input,
                                        "replace " + t.path("old.tt"), "commit " + t.path("old.tt")})
            EXPECT_NE(std::find(log.begin(), log.end(), what), log.end()) << what;
        // Operations count from 1 and the log from 0, so run k fails log[k - 1]. This relies on
        // each run repeating the same operations up to the failing one.
        for (std::int64_t k = 1; k <= static_cast<std::int64_t>(log.size()); ++k) {
            const std::string& failing = log[static_cast<std::size_t>(k - 1)];
            SCOPED_TRACE(args[0] + ": failing " + failing);
            const auto [status, err] = run(k, nullptr);
            // A file only read has given all it holds before it is closed.
            if (failing.starts_with("close ") && status == 0) {
                // The command went on to the end in spite of the failed close, so the output must
                // be the complete new report and not the earlier one.
                EXPECT_EQ(readfile(t.path("old.tt")), report);
                continue;
            }
            EXPECT_EQ(status, 1);
            EXPECT_NE(err.find("ttafel " + args[0] + ": "), std::string::npos) << err;
            EXPECT_EQ(readfile(t.path("old.tt")), "an earlier report");
        }
    }
}

TEST(ExportCommand, FindsTheFilesInAnyCaseAndNamesTheNameFileByItsOwnName) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    testing::TempFolder elsewhere;
    for (const char* ext : {"NAM", "MSC", "IDX"}) {
        std::string lower = std::string("mytree.") + ext;
        // tolower is undefined for negative values other than EOF, and char may be signed, hence
        // the cast to unsigned char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::copy_file(t.path(std::string("DEMO.") + ext), elsewhere.path / lower);
    }
    // The name is asked for in capitals while the files on disk are in small letters. The command
    // starts in t.dir, which holds the DEMO files, so the NAMEFILE given must win over the
    // default.
    const testing::ProgramRun run =
        runbuilt("ttafel", {"export", (elsewhere.path / "MYTREE.NAM").string(), "--date", "1993-12-21"}, t.dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // The F line shows the name as it is on disk, not as typed: the 10 characters of mytree.nam
    // and 4 blanks fill the field of 14.
    EXPECT_NE(run.out.find("\rF Velmora Lineage Suite (mytree.nam    )\r\n"), std::string::npos) << run.out;

    // A damaged block is told, and no report made from defaults in its place.
    std::ofstream(t.path("velmora.blk")) << "VELMORA HAND-OVER BLOCK 1\ntonefreq many\n";
    // The DEMO database in this folder is still complete, so the failure can come only from the
    // block.
    const testing::ProgramRun damaged = runbuilt("ttafel", {"export"}, t.dir);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_EQ(damaged.err.rfind("ttafel export: the hand-over block velmora.blk is damaged", 0), 0u)
        << damaged.err;
}

// The names on the command line are paths of any length: the width of the
// relative work file's field is the main screen's.
TEST(ExportCommand, FindsTheRelativeWorkFileByItsWholePath) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    testing::TempFolder folder;
    // With the folder in front, db/FAMILY12.REL is 15 characters, and the full path is longer
    // still, where the bare name has 12.
    const fs::path db = folder.path / "db";
    fs::create_directories(db);
    for (const char* ext : {"NAM", "MSC", "IDX", "REL"})
        fs::copy_file(t.path(std::string("DEMO.") + ext), db / (std::string("FAMILY12.") + ext));
    const std::vector<std::string> report{"--base", "C", "--date", "1993-12-21"};
    // args is taken by value because the command word and the report options are added around it.
    auto exported = [&](std::vector<std::string> args, const fs::path& dir) {
        args.insert(args.begin(), "export");
        args.insert(args.end(), report.begin(), report.end());
        return runbuilt("ttafel", args, dir);
    };
    const testing::ProgramRun inside = exported({"FAMILY12.NAM"}, db);
    ASSERT_EQ(inside.status, 0) << inside.err;
    // Relative and full paths, each once with the work file found from the NAME file's path and
    // once with it given by --rel. All four must match the run made inside the folder.
    const std::vector<std::string> named[] = {
        {"db/FAMILY12.NAM"},
        {"db/FAMILY12.NAM", "--rel", "db/FAMILY12.REL"},
        {(db / "FAMILY12.NAM").string()},
        {(db / "FAMILY12.NAM").string(), "--rel", (db / "FAMILY12.REL").string()},
    };
    for (const auto& args : named) {
        SCOPED_TRACE(args.back());
        const testing::ProgramRun run = exported(args, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, inside.out);
    }
}

// The full-screen build says the table is full only when a surname found no
// room in it; a table that holds exactly --max surnames is whole.
TEST(ExportCommand, WarnsOfAFullTableOnlyWhenASurnameFoundNoRoom) {
    TestProgram t;
    testing::writemodel(t, testing::demomodel());
    const testing::ProgramRun whole = runbuilt("ttafel", {"export", "--date", "1993-12-21"}, t.dir);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto zline = whole.out.find("\nZ ");
    ASSERT_NE(zline, std::string::npos) << whole.out;
    // The offset of 3 skips the line feed, the Z and the blank. For a line such as Z 2 T=57, stoi
    // reads the 2 and stops at the next blank.
    const int surnames = std::stoi(whole.out.substr(zline + 3));
    // An exact fit, one place to spare and one too few; only the last may warn. The model needs at
    // least two surnames, because --max 0 would be a usage error.
    for (const int max : {surnames, surnames + 1, surnames - 1}) {
        SCOPED_TRACE(max);
        const testing::ProgramRun run =
            runbuilt("ttafel", {"export", "--max", std::to_string(max), "--date", "1993-12-21"}, t.dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("table is full") != std::string::npos, max < surnames) << run.err;
        // With one place too few a surname is left out, so the bytes are compared only when the
        // table holds them all.
        if (max >= surnames) {
            EXPECT_EQ(run.out, whole.out);
        }
    }
}

TEST(ReportOptions, TheDateComesFromTheOptionElseSourceDateEpoch) {
    CommandEntry entry;
    entry.options = kReportOptions;
    // Gives the report's date, or a fixed text when the options are refused. std::get throws if
    // the words do not parse at all, so a refusal seen here comes from reading the values.
    auto today = [&](std::vector<std::string> words, const char* epoch) {
        const auto args = parsearguments(entry, words);
        platform::Environment environment;
        if (epoch) environment.set("SOURCE_DATE_EPOCH", epoch);
        const auto request = readreportoptions(std::get<Arguments>(args), environment);
        const auto* r = std::get_if<ReportRequest>(&request);
        return r ? r->today : "usage error";
    };
    EXPECT_EQ(today({}, nullptr), "");  // the clock's
    // 756432000 / 86400 = 8755 whole days after 1 January 1970, which is midnight UTC on 21
    // December 1993.
    EXPECT_EQ(today({}, "756432000"), "21 Dec 1993");
    // The option wins although the variable is set too, and 29 February is accepted because 2024
    // is a leap year.
    EXPECT_EQ(today({"--date", "2024-02-29"}, "756432000"), "29 Feb 2024");
    // The day is padded to two places and the year to four with blanks, not zeros, so the text
    // stays 11 characters wide.
    EXPECT_EQ(today({"--date", "0850-01-05"}, nullptr), " 5 Jan  850");
    // The refusals cover a time before 1970, one more than three million years ahead, a 29
    // February in a year without one, and a date with a character left over.
    EXPECT_EQ(today({}, "-1"), "usage error");
    EXPECT_EQ(today({}, "99999999999999"), "usage error");
    EXPECT_EQ(today({"--date", "2023-02-29"}, nullptr), "usage error");
    EXPECT_EQ(today({"--date", "1993-12-21x"}, nullptr), "usage error");
}

TEST(ReportOptions, AHeaderFileFillsTheFieldsAsF4Would) {
    testing::TempFolder folder;
    platform::PosixFileSystem disk;
    settings::HeaderInfo header;
    // An earlier report of ttafel, with the carriage return it starts with: its header serves.
    const std::string path = folder.write(
        "old.tt", "\rN Pat Example  \r\nA 12 Elm Street\r\nA Springfield, IL\r\nT (217)555-0123\r\n"
                  "R Researching Illinois lines\r\nF Velmora Lineage Suite (MYTREE.NAM    )\r\nZ 2 T=57\r\n");
    // An empty result means no problem was found. The leading carriage return and the F and Z
    // lines of the old report must not count as errors.
    EXPECT_EQ(readheaderfile(disk, path, header), "");
    // Fields are padded with blanks to their full width, here 29, whatever blanks ended the line
    // in the file. The second A line goes to ADDR2, and fields without a line, such as ADDR3 and
    // SVC, come out blank and not empty.
    EXPECT_EQ(header.NAME, "Pat Example                  ");
    EXPECT_EQ(header.ADDR2, "Springfield, IL           ");
    EXPECT_EQ(header.ADDR3, std::string(26, ' '));
    EXPECT_EQ(header.PHONE, "(217)555-0123");
    EXPECT_EQ(header.REM1, "Researching Illinois lines");
    EXPECT_EQ(header.SVC, std::string(10, ' '));

    struct Bad {
        std::string text, problem;
    };
    const Bad bad[] = {
        {"T 555-CALL-NOW\n", ":1: a T line holds only digits"},
        {"N Pat\n\nN Kim\n", ":3: one N line too many"},
        {"A 1\nA 2\nA 3\nA 4\n", ":4: one A line too many"},
        {"N\tPat\n", ":1: not a header line"},
        {"S Ham\x01radio\n", ":1: the S line holds a control character"},
        {"N " + std::string(300, 'x') + "\n", ":1: line longer than 255 characters"},
    };
    for (const Bad& b : bad) {
        const std::string file = folder.write("bad.txt", b.text);
        // A fresh header for each case, so that lines taken from one bad file cannot affect the
        // next.
        settings::HeaderInfo h;
        EXPECT_EQ(readheaderfile(disk, file, h).rfind(file + b.problem, 0), 0u) << b.problem;
    }
}

}  // namespace
}  // namespace ttafel::commands
