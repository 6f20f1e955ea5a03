// ttafel check and ttafel match run in process over files in a folder of
// their own: what they write, where, and their exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/temp_folder.h"

namespace ttafel::commands {
namespace {

using namespace std::string_literals;

// The two streams are kept apart so that a test can require one to be empty while the other
// carries the text.
struct Ran {
    int status;
    std::string out, err;
};

// Calls the command line inside the test process with string streams for its output and errors.
// The arguments start at the command's name, with no program name before it. No folder is changed
// to, so tests pass the full paths that folder.write gives.
Ran run(std::vector<std::string> args) {
    std::ostringstream out, err;
    Streams io{out, err, false};
    const int status = runcommandline(args, io);
    return {status, out.str(), err.str()};
}

// My Tiny Tafel as ttafel writes it.
const std::string kMine =
    "\rN Pat Example  \r\nT (217)555-0123\r\nZ 3     T=57  F=1234\r\n"
    "J520     .    :JONES\r\nS530 1750*1920.SMITH\\Boston, MA/Chicago, IL\r\nK530 1793 1850 Kennedy\\Cork\r\n"
    "W 21 Dec 1993  \r\n";
// Another researcher's, from another program.
const std::string kTheirs =
    "N John Smith\nA 1 Main St\nT (415) 555-1212\nZ 3\n"
    "S530 1700 1760 Schmidt\\Bremen\nS530 1800 1900*Smith\\Boston\nK530 1855 1900 Kenedy\n";

// Each test gets a fresh fixture, so a file that one test adds is not there for the next. The two
// files lie at different depths, so a test can name the collected folder alone or the whole tree.
class Commands : public ::testing::Test {
protected:
    // Stays the first member: the initializers below call write on it, and members are built in
    // the order they are declared.
    testing::TempFolder folder;
    std::string mine = folder.write("mine.tt", kMine);
    std::string theirs = folder.write("collected/smith.TT", kTheirs);
};

TEST_F(Commands, CheckReportsLikeACompilerAndSaysWhetherMatchingCanUseTheFile) {
    const Ran r = run({"check", theirs});
    EXPECT_EQ(r.status, 0);
    // The data lines are the three S530 and K530 lines; the N, A, T and Z lines are not counted. A
    // note leaves the status at 0.
    EXPECT_EQ(r.out, theirs + ": note: lines end in LF only\n" + theirs +
                         ": 3 data lines, 0 errors, 0 warnings, 1 note: usable for matching\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Commands, CheckExitStatuses) {
    // The s suffix keeps the bytes after the first NUL. As a plain literal the text would end
    // there, and the file would hold no NUL to report.
    const std::string binary = folder.write("archive.tt", "PK\x03\x04\x14\0\0\0\x08\0"s);
    const std::string empty = folder.write("empty.tt", "");
    EXPECT_EQ(run({"check", mine, theirs}).status, 0);
    // One unusable file is enough for status 1, but the usable one is still counted in the summary
    // line. Problems in a file's contents are part of the report on out; a file or folder that
    // cannot be used at all, as further down, is told on err.
    const Ran some = run({"check", mine, binary, empty});
    EXPECT_EQ(some.status, 1);
    EXPECT_NE(some.out.find(binary + ":1: error: binary data (a NUL byte); not a Tiny Tafel\n"), std::string::npos)
        << some.out;
    EXPECT_NE(some.out.find(empty + ": error: empty file; not a Tiny Tafel\n"), std::string::npos) << some.out;
    EXPECT_NE(some.out.find("3 files: 1 usable for matching, 2 not\n"), std::string::npos) << some.out;
    const Ran missing = run({"check", (folder.path / "gone.tt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("gone.tt: cannot read: No such file or directory"), std::string::npos);
    std::filesystem::create_directory(folder.path / "nothing");
    const Ran nothing = run({"check", (folder.path / "nothing").string()});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("nothing: no files ending in .tt"), std::string::npos) << nothing.err;
    const Ran usage = run({"check"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("usage: ttafel check FILE..."), std::string::npos);
}

TEST_F(Commands, MatchShowsBothLinesTheirFileAndWhomToWriteTo) {
    const Ran r = run({"match", mine, theirs});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "S530 SMITH: same spelling, 1 place word in common\n"
              "  mine:     S530 1750*1920.SMITH\\Boston, MA/Chicago, IL  (" + mine + ":5)\n"
              "  theirs:   S530 1800 1900*Smith\\Boston  (" + theirs + ":6)\n"
              "  write to: John Smith\n\n"
              "S530 SMITH: same Soundex code\n"
              "  mine:     S530 1750*1920.SMITH\\Boston, MA/Chicago, IL  (" + mine + ":5)\n"
              "  theirs:   S530 1700 1760 Schmidt\\Bremen  (" + theirs + ":5)\n"
              "  write to: John Smith\n\n"
              "2 matches in 1 file read\n");
}

TEST_F(Commands, MatchWidensTheYearsWithTheSlackAndTakesUndatedLinesOnRequest) {
    // Gives the number of matches as the lines of CSV output less the heading line. The count is
    // signed, so a run that writes nothing gives -1 and not a huge number.
    const auto count = [&](std::vector<std::string> options) {
        std::vector<std::string> args{"match", "--format", "csv"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(mine);
        args.push_back(theirs);
        const std::string out = run(args).out;
        return std::count(out.begin(), out.end(), '\n') - 1;
    };
    EXPECT_EQ(count({}), 2);
    EXPECT_EQ(count({"--slack", "5"}), 3);     // Kennedy 1793-1850 meets Kenedy 1855-1900
    // 1850 and 4 years reach 1854, one short of 1855. The slack is therefore not granted to both
    // lines, since 4 years on each would close the gap of 5.
    EXPECT_EQ(count({"--slack=4"}), 2);
    // Written only now, below the folder searched next. Its J520 line shares the code of JONES in
    // mine, and both have blank years.
    folder.write("collected/undated.tt", "N Undated\nZ 1\nJ520           Jonas\n");
    const std::string dir = (folder.path / "collected").string();
    EXPECT_EQ(run({"match", mine, dir}).out.find("Jonas"), std::string::npos);
    EXPECT_NE(run({"match", "--undated", mine, dir}).out.find("Jonas"), std::string::npos);
}

TEST_F(Commands, MatchWritesCsvAndJsonForPrograms) {
    // The name holds quotes and a comma, so it needs quoting in CSV and escaping in JSON. Its
    // years 1800 to 1810 lie within Kennedy's 1793 to 1850, which makes this the only match.
    const std::string other = folder.write("other.tt", "N Ann \"Nan\" Lee, Esq.\nZ 1\nK530 1800 1810 Kennedy\\Cork\n");
    const Ran csv = run({"match", "--format=csv", mine, other});
    EXPECT_EQ(csv.status, 0);
    // The paths are spliced in as they are, here and in the JSON below, so the expected text holds
    // only while the temporary folder's path has no character that either form would quote or
    // escape.
    EXPECT_EQ(csv.out,
              "code,same_spelling,shared_place_words,interest,my_file,my_line,mine,their_file,their_line,theirs,"
              "their_name\n"
              "K530,yes,1,0," + mine + ",6,K530 1793 1850 Kennedy\\Cork," + other +
                  ",3,K530 1800 1810 Kennedy\\Cork,\"Ann \"\"Nan\"\" Lee, Esq.\"\n");
    const Ran json = run({"match", "--format", "json", mine, other});
    EXPECT_EQ(json.out,
              "[\n  {\"code\": \"K530\", \"same_spelling\": true, \"shared_place_words\": 1, \"interest\": 0,\n"
              "   \"mine\": {\"file\": \"" + mine + "\", \"line\": 6, \"text\": \"K530 1793 1850 Kennedy\\\\Cork\"},\n"
              "   \"theirs\": {\"file\": \"" + other + "\", \"line\": 3, \"text\": \"K530 1800 1810 Kennedy\\\\Cork\", "
              "\"name\": \"Ann \\\"Nan\\\" Lee, Esq.\"}}\n]\n");
    // No line of mine has the code A100. The status tells that nothing matched, and the output
    // must still be a whole JSON array.
    const Ran none = run({"match", "--format", "json", mine, folder.write("none.tt", "N X\nZ 1\nA100 1800 1810 Abe\n")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(Commands, MatchReadsCollectedFoldersAndSkipsWhatIsNoTinyTafel) {
    // Two folders further down, so it is found only if the search goes into folders within
    // folders.
    folder.write("collected/deeper/more/lee.tt", "N Lee\nZ 1\nK530 1800 1810 Kennedy\n");
    folder.write("collected/notes.txt", "N Not read\nZ 1\nK530 1800 1810 Kennedy\n");
    folder.write("collected/zz.tt", "\0\0\0\0"s);
    const Ran r = run({"match", "--format", "csv", mine, folder.path.string()});  // mine.tt is in there too
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("lee.tt,3,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("smith.TT,"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;
    // The heading line, the two S530 lines of smith.TT and the K530 line of lee.tt. Reading
    // notes.txt as well would add a fourth match.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 3) << r.out;  // not mine against itself
    // Compared whole, so that passing over notes.txt and mine.tt must go without a word.
    EXPECT_EQ(r.err, "ttafel match: " + (folder.path / "collected/zz.tt").string() +
                         ":1: binary data (a NUL byte); not a Tiny Tafel; skipped\n");
}

TEST_F(Commands, MatchExitStatuses) {
    EXPECT_EQ(run({"match", mine, theirs}).status, 0);
    // Status 1 means that the search ran and found nothing; trouble gives 2. In check, by
    // contrast, a missing file gives 1.
    EXPECT_EQ(run({"match", mine, folder.write("none.tt", "N X\nZ 1\nA100 1800 1810 Abe\n")}).status, 1);
    // An unusable file is trouble only in the place of mine, as in the bad.tt row; among the
    // others it is skipped with a message.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } troubles[] = {
        {{"match", mine, (folder.path / "gone.tt").string()}, "gone.tt: cannot read"},
        {{"match", folder.write("bad.tt", "hello\n"), theirs}, "bad.tt: not usable for matching"},
        {{"match", "--slack", "ten", mine, theirs}, "--slack takes a number of years"},
        {{"match", "--format", "xml", mine, theirs}, "--format is text, csv or json"},
        {{"match", "--frobnicate", mine, theirs}, "unknown option --frobnicate"},
        {{"match", mine}, "too few arguments"},
    };
    for (const auto& t : troubles) {
        SCOPED_TRACE(t.err);
        const Ran r = run(t.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(t.err), std::string::npos) << r.err;
        // With an unreadable file among the others the output is left open; every other row must
        // leave it empty.
        if (t.err.find("cannot read") == std::string::npos) {
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_F(Commands, TextFromFilesReachesTheTerminalEscaped) {
    // The name carries the sequence that sets a terminal's title and the data line the one that
    // clears its screen, so both places where their text is shown are covered. A control byte
    // appears as a caret and the character 0x40 above it: 0x1b becomes ^[ and 0x07 becomes ^G.
    const std::string hostile = folder.write("hostile.tt", "N Eve\x1b]0;owned\x07\nZ 1\nS530 1800 1810 Smith\x1b[2J\n");
    const Ran r = run({"match", mine, hostile});
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("write to: Eve^[]0;owned^G\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Smith^[[2J"), std::string::npos) << r.out;
}

TEST(CommandLine, HelpVersionAndUnknownCommands) {
    const Ran help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* line : {"  export  the Tiny Tafel of a suite database\n",
                             "  gedcom  the Tiny Tafel of a GEDCOM file, in one step\n",
                             "  check   read Tiny Tafels from any program and report what breaks the format\n",
                             "  match   the lines of MINE that match lines of the others\n"})
        EXPECT_NE(help.out.find(line), std::string::npos) << help.out;
    for (const char* command : {"export", "gedcom", "check", "match"}) {
        const Ran r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind from position 0 can match only at the very start, so this asks whether the text
        // begins with the usage line.
        EXPECT_EQ(r.out.rfind(std::string("usage: ttafel ") + command, 0), 0u) << r.out;
    }
    EXPECT_EQ(run({"--version"}).out.rfind("ttafel ", 0), 0u);
    for (const char* wrong : {"--frobnicate", "frobnicate"}) {
        const Ran r = run({wrong});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'ttafel --help'"), std::string::npos);
    }
}

}  // namespace
}  // namespace ttafel::commands
