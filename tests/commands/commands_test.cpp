// ttafel check and ttafel match run in process over files in a folder of
// their own: what they write, where, and their exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/command_line.h"
#include "commands/temp_folder.h"

namespace ttafel::commands {
namespace {

using namespace std::string_literals;

// Keeps the two output streams apart, so that a test can require messages on one and results on
// the other.
struct Ran {
    int status;
    std::string out, err;
};

// Reads in binary mode, so the CR LF line ends of kMine compare byte for byte. A file that cannot
// be opened reads as empty.
std::string readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The standard streams are strings, while files go through the real file system. Setting
// outterminal tells the command that its standard output is a terminal, which turns on the
// escaping of control characters tested further down.
Ran run(std::vector<std::string> args, const std::string& input = "", bool outterminal = false) {
    std::ostringstream out, err;
    std::istringstream in(input);
    Streams io{out, err, false, outterminal, &in};
    platform::PosixFileSystem files;
    const platform::Environment environment;
    System system{files, environment};
    const int status = runcommandline(args, io, system);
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

// GoogleTest builds a new fixture for each test, so files written by one test do not reach
// another. The folder must be declared before the two paths, because members are initialised in
// order and both paths come from writing into it. mine.tt lies at the top and smith.TT in a
// subfolder, so naming the top folder offers both and naming "collected" offers only the second.
class Commands : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::string mine = folder.write("mine.tt", kMine);
    std::string theirs = folder.write("collected/smith.TT", kTheirs);
};

TEST_F(Commands, CheckReportsLikeACompilerAndSaysWhetherMatchingCanUseTheFile) {
    const Ran r = run({"check", theirs});
    // A note alone leaves the file usable and the status 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, theirs + ": note: lines end in LF only\n" + theirs +
                         ": 3 data lines, 0 errors, 0 warnings, 1 note: usable for matching\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Commands, CheckExitStatuses) {
    // The s suffix makes a std::string of the full length; as a plain C string the text would end
    // at its first NUL and the binary case would not be tested.
    const std::string binary = folder.write("archive.tt", "PK\x03\x04\x14\0\0\0\x08\0"s);
    const std::string empty = folder.write("empty.tt", "");
    EXPECT_EQ(run({"check", mine, theirs}).status, 0);
    const Ran some = run({"check", mine, binary, empty});
    // Status 1 means that files were read but some are no use for matching. Status 2, in the cases
    // below, means that a file could not be read, that a folder held nothing to check, or that the
    // command was called wrongly.
    EXPECT_EQ(some.status, 1);
    EXPECT_NE(some.out.find(binary + ":1: error: binary data (a NUL byte); not a Tiny Tafel\n"), std::string::npos)
        << some.out;
    EXPECT_NE(some.out.find(empty + ": error: empty file; not a Tiny Tafel\n"), std::string::npos) << some.out;
    EXPECT_NE(some.out.find("3 files: 1 usable for matching, 2 not\n"), std::string::npos) << some.out;
    const Ran missing = run({"check", (folder.path / "gone.tt").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("gone.tt: cannot read: No such file or directory"), std::string::npos);
    std::filesystem::create_directory(folder.path / "nothing");
    const Ran nothing = run({"check", (folder.path / "nothing").string()});
    EXPECT_EQ(nothing.status, 2);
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
    // Both of their Smith lines overlap 1750 to 1920: 1800 to 1900 lies inside it and 1700 to 1760
    // shares its first ten years. The pair with the same spelling comes first although it stands
    // later in their file, and SMITH equals Smith whatever the case. Kennedy is missing because
    // 1793 to 1850 ends before 1855. The numbers after the file names count every line of the
    // file, headers included.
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
    // Runs a CSV match with the extra options and returns the number of matches, which is the
    // number of lines less the header.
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
    // 1850 plus 4 is 1854, one year short of 1855, so 5 is the smallest slack that joins the two
    // lines.
    EXPECT_EQ(count({"--slack=4"}), 2);
    // Has the same code as the JONES line in mine.tt, and neither line has years. Such a pair is
    // left out unless --undated asks for it. The search for "Jonas" cannot hit mine.tt's own line,
    // which is spelled JONES.
    folder.write("collected/undated.tt", "N Undated\nZ 1\nJ520           Jonas\n");
    const std::string dir = (folder.path / "collected").string();
    EXPECT_EQ(run({"match", mine, dir}).out.find("Jonas"), std::string::npos);
    EXPECT_NE(run({"match", "--undated", mine, dir}).out.find("Jonas"), std::string::npos);
}

TEST_F(Commands, MatchKeepsOnlyTheBestOnRequest) {
    // Uses a slack of 5 so that all three pairs match and there is something to cut. Returns the
    // status together with the line numbers in their file, in output order, so that one comparison
    // checks both which rows remain and how they are sorted.
    const auto rows = [&](std::vector<std::string> options) {
        std::vector<std::string> args{"match", "--slack", "5", "--format", "csv"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(mine);
        args.push_back(theirs);
        const Ran r = run(args);
        std::vector<std::string> theirlines;  // the line number of theirs in each row, best first
        std::istringstream out(r.out);
        std::string row;
        // The first getline drops the header. In each row after it, the digit that follows the
        // nine characters of "smith.TT," is the line number; one digit is enough, since the lines
        // are 5 to 7.
        for (std::getline(out, row); std::getline(out, row);)
            theirlines.push_back(row.substr(row.find("smith.TT,") + 9, 1));
        return std::make_pair(r.status, theirlines);
    };
    using Rows = std::vector<std::string>;
    EXPECT_EQ(rows({}), std::make_pair(0, Rows{"6", "5", "7"}));  // interest 6, 3 and 0
    // The bound is inclusive: the row with interest 3 stays here and goes when the bound is 4.
    EXPECT_EQ(rows({"--min-interest", "3"}), std::make_pair(0, Rows{"6", "5"}));
    EXPECT_EQ(rows({"--min-interest=4"}), std::make_pair(0, Rows{"6"}));
    EXPECT_EQ(rows({"--limit", "2"}), std::make_pair(0, Rows{"6", "5"}));
    EXPECT_EQ(rows({"--limit", "2", "--min-interest", "1"}), std::make_pair(0, Rows{"6", "5"}));
    // A limit above the number of matches changes nothing.
    EXPECT_EQ(rows({"--limit", "9"}), std::make_pair(0, Rows{"6", "5", "7"}));
    const Ran text = run({"match", "--limit", "1", mine, theirs});
    // There is no slack in this run, so two matches exist and one is shown. The summary must still
    // give the full number.
    EXPECT_TRUE(text.out.ends_with("  write to: John Smith\n\nthe best 1 of 2 matches in 1 file read\n")) << text.out;
    // Four lines for the match, one blank line and the summary.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 6) << text.out;
    // Each value lies one step outside its range: 0 is below the smallest limit and 7 above the
    // highest interest.
    for (const auto& [option, value, message] :
         {std::tuple{"--limit", "0", "--limit takes a number of matches from 1 to"},
          std::tuple{"--min-interest", "7", "--min-interest takes an interest from 0 to 6"}}) {
        const Ran wrong = run({"match", option, value, mine, theirs});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_NE(wrong.err.find(message), std::string::npos) << wrong.err;
    }
}

TEST_F(Commands, MatchWritesItsFileWholeAndNeverOverATinyTafelItRead) {
    const Ran shown = run({"match", "--format", "csv", mine, theirs});
    // The old content shows that the file is replaced, not appended to: afterwards it must equal
    // what the same run prints on standard output.
    const std::string out = folder.write("matches.csv", "earlier matches");
    const Ran written = run({"match", "--format", "csv", "-o", out, mine, theirs});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(readfile(out), shown.out);
    EXPECT_EQ(run({"match", "--format", "csv", "-o", "-", mine, theirs}).out, shown.out);
    // The last path names smith.TT through "./", so its spelling differs from the path found in
    // the folder. The refusal therefore has to recognise the file itself, not compare names.
    for (const std::string& read : {mine, theirs, (folder.path / "collected/./smith.TT").string()}) {
        // The whole folder is offered, so this run reads smith.TT as well as mine.tt, and either
        // one is refused as the output file.
        const Ran refused = run({"match", "-o", read, mine, folder.path.string()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "ttafel match: " + read + ": is a file this run read; the matches never replace it\n");
    }
    // Status and message alone would not prove that the files were left alone, so their bytes are
    // compared too.
    EXPECT_EQ(readfile(mine), kMine);
    EXPECT_EQ(readfile(theirs), kTheirs);
    // On Linux /dev/full opens normally and fails on writing with "No space left on device", so
    // this reaches the error that comes after a successful open.
    const Ran full = run({"match", "-o", "/dev/full", mine, theirs});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "ttafel match: /dev/full: cannot write: No space left on device\n");
}

TEST_F(Commands, MatchWritesCsvAndJsonForPrograms) {
    // The name has quotes and a comma, so CSV must put the field in quotes and double the inner
    // ones, while JSON escapes them with backslashes. The backslash before the place stays single
    // in CSV and is doubled in JSON.
    const std::string other = folder.write("other.tt", "N Ann \"Nan\" Lee, Esq.\nZ 1\nK530 1800 1810 Kennedy\\Cork\n");
    const Ran csv = run({"match", "--format=csv", mine, other});
    EXPECT_EQ(csv.status, 0);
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
    // The only code here, A100, is not in mine.tt. With no match the status is 1, but the output
    // is still a valid JSON document, an empty list.
    const Ran none = run({"match", "--format", "json", mine, folder.write("none.tt", "N X\nZ 1\nA100 1800 1810 Abe\n")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(Commands, MatchReadsCollectedFoldersAndSkipsWhatIsNoTinyTafel) {
    // Two levels further down, to show that folders are searched to any depth tried here.
    // notes.txt has the same matching line, so only its ending keeps it out.
    folder.write("collected/deeper/more/lee.tt", "N Lee\nZ 1\nK530 1800 1810 Kennedy\n");
    folder.write("collected/notes.txt", "N Not read\nZ 1\nK530 1800 1810 Kennedy\n");
    folder.write("collected/zz.tt", "\0\0\0\0"s);
    const Ran r = run({"match", "--format", "csv", mine, folder.path.string()});  // mine.tt is in there too
    // The unusable file decides the status even though matches were found and written.
    EXPECT_EQ(r.status, 2);  // zz.tt could not be used
    EXPECT_NE(r.out.find("lee.tt,3,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("smith.TT,"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;
    // The header, two Smith rows from smith.TT and one Kennedy row from lee.tt.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 3) << r.out;  // not mine against itself
    EXPECT_EQ(r.err, "ttafel match: " + (folder.path / "collected/zz.tt").string() +
                         ":1: binary data (a NUL byte); not a Tiny Tafel; skipped\n");
}

TEST_F(Commands, MatchExitStatuses) {
    EXPECT_EQ(run({"match", mine, theirs}).status, 0);
    // Nothing went wrong here, so the absence of matches gives 1 and not 2.
    EXPECT_EQ(run({"match", mine, folder.write("none.tt", "N X\nZ 1\nA100 1800 1810 Abe\n")}).status, 1);
    // Each row needs only a part of the message, since paths and usage text may surround it.
    // bad.tt stands in the place of MINE, where an unusable file stops the run instead of being
    // skipped.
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
        // A missing file among the others does not stop the run, so its output is left unchecked.
        // In the other rows nothing may reach standard output.
        if (t.err.find("cannot read") == std::string::npos) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// One rule for both commands: 2 when a file named or found could not be
// used, each such file named, and the rest still read.
TEST_F(Commands, CheckAndMatchNameEveryFileTheyCouldNotUseAndGiveStatus2) {
    const std::filesystem::path collected = folder.path / "collected";
    // A link to a missing target is found by the folder search but cannot be opened, which gives a
    // read error without depending on permissions.
    std::filesystem::create_symlink(folder.path / "gone.tt", collected / "dangling.tt");
    const std::string dangling = (collected / "dangling.tt").string();
    const std::string refused = folder.write("refused.tt", "\0\0"s);
    for (const char* command : {"check", "match"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command};
        // match takes MINE as its first operand, while check takes only the files to read.
        if (args[0] == "match") args.push_back(mine);
        args.push_back(collected.string());
        args.push_back(collected.string());  // twice: what it cannot use is named once
        const Ran r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "ttafel "s + command + ": " + dangling + ": cannot read: No such file or directory\n");
        EXPECT_NE(r.out.find("smith.TT"), std::string::npos) << r.out;  // the rest is still read
        // Drops the second folder and puts the broken link in place of the first, so the same
        // command now names it directly and has nothing else to read.
        args.pop_back();
        args.back() = dangling;
        const Ran direct = run(args);
        EXPECT_EQ(direct.status, 2);
        EXPECT_EQ(direct.out, "");
        EXPECT_NE(direct.err.find(dangling + ": cannot read: No such file or directory\n"), std::string::npos);
    }
    // A file that is no Tiny Tafel: check says so (1); match cannot use it (2).
    EXPECT_EQ(run({"check", refused}).status, 1);
    // The skipped file is not counted: the summary says one file read, though two were offered.
    const Ran skipped = run({"match", mine, theirs, refused});
    EXPECT_EQ(skipped.status, 2);
    EXPECT_NE(skipped.out.find("2 matches in 1 file read"), std::string::npos) << skipped.out;
    EXPECT_EQ(skipped.err, "ttafel match: " + refused + ":1: binary data (a NUL byte); not a Tiny Tafel; skipped\n");
    // Both other operands are mine.tt again, once under the same path and once through "/./". Each
    // is recognised as MINE and left out, so nothing remains to match against, which is an error
    // and not an empty result.
    const Ran alone = run({"match", mine, mine, folder.path.string() + "/./mine.tt"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err, "ttafel match: " + mine +
                             " was the only file offered: name other Tiny Tafels, or folders of them, to match it "
                             "against\n");
}

TEST_F(Commands, EachFileIsReadOnceHoweverOftenItIsNamed) {
    const std::string collected = (folder.path / "collected").string();
    // A second name for smith.TT, so that the folder alone offers the same file twice. Read twice,
    // it would double the rows.
    std::filesystem::create_symlink(theirs, collected + "/link.tt");
    for (const std::vector<std::string>& others :
         {std::vector<std::string>{collected, collected}, {theirs, collected}, {folder.path.string(), collected}}) {
        std::vector<std::string> args{"match", "--format", "csv", mine};
        args.insert(args.end(), others.begin(), others.end());
        const Ran r = run(args);
        EXPECT_EQ(r.status, 0);
        // The header and the two Smith matches, whichever way smith.TT is reached. The folder in
        // the last case also holds mine.tt, which adds nothing.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 2) << r.out;
    }
    // The link and the repeat leave no trace in the report, which keeps the name given first.
    EXPECT_EQ(run({"check", theirs, collected}).out, run({"check", theirs}).out);
}

TEST_F(Commands, CheckAndMineReadStandardInput) {
    // Standard input can be read to its end only once, so a second "-" must not count as another,
    // empty file.
    const Ran checked = run({"check", "-", "-"}, kTheirs);
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "(standard input): note: lines end in LF only\n(standard input): 3 data lines, 0 errors, "
                           "0 warnings, 1 note: usable for matching\n");
    const Ran matched = run({"match", "--format", "csv", "-", theirs}, kMine);
    EXPECT_EQ(matched.status, 0);
    std::string fromfile = run({"match", "--format", "csv", mine, theirs}).out;
    // Puts the label used for standard input in place of each mention of the path, after which the
    // two outputs must be equal. The loop ends because the label does not contain the path.
    for (std::size_t at; (at = fromfile.find(mine)) != std::string::npos;)
        fromfile.replace(at, mine.size(), "(standard input)");
    EXPECT_EQ(matched.out, fromfile);
    // The same text is accepted as MINE but refused as one of the others.
    const Ran other = run({"match", mine, "-"}, kTheirs);
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("only MINE may be - (standard input)"), std::string::npos) << other.err;
}

TEST_F(Commands, TextFromFilesReachesTheTerminalEscapedInEveryFormat) {
    // Control characters stand in the file name, the researcher's name and the data line, since
    // all three are printed. The bytes C2 9B are the UTF-8 form of U+009B, a control character
    // outside ASCII.
    const std::string hostile =
        folder.write("hostile\x1b[2J.tt", "N Eve\x1b]0;owned\x07\nZ 1\nS530 1800 1810 Smith\x1b[2J\xc2\x9b\x7f\n");
    for (const char* format : {"text", "csv", "json"}) {
        SCOPED_TRACE(format);
        const Ran r = run({"match", "--format", format, mine, hostile}, "", true);
        EXPECT_EQ(r.status, 0);
        for (const char control : {'\x1b', '\x07', '\x7f'}) EXPECT_EQ(r.out.find(control), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\x9b"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string_view(format) == "json" ? "Eve\\u001b]0;owned\\u0007" : "Eve^[]0;owned^G"),
                  std::string::npos)
            << r.out;
    }
    // Into a file or a pipe, CSV keeps every byte.
    const Ran piped = run({"match", "--format", "csv", mine, hostile});
    EXPECT_NE(piped.out.find(",S530 1800 1810 Smith\x1b[2J\xc2\x9b\x7f,Eve\x1b]0;owned\x07\n"), std::string::npos)
        << piped.out;

    // -o naming a terminal (/dev/tty, /dev/stdout) reaches it as standard output does.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    // A pseudo-terminal stands for the user's terminal. grantpt and unlockpt must succeed before
    // its other end can be opened by name.
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // ptsname may return a buffer that a later call overwrites, so the name is copied at once.
    const std::string device = ::ptsname(terminal);
    // Held open, so that what the command writes stays there until it is read.
    const int held = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    // Standard output is not marked as a terminal in this run, so the escaping can come only from
    // the command looking at the device named by -o.
    const Ran told = run({"match", "--format", "csv", "-o", device, mine, hostile});
    EXPECT_EQ(told.status, 0) << told.err;
    std::string shown;
    char chunk[4096];
    pollfd ready{terminal, POLLIN, 0};
    // The device is still held open, so there is no end of file to wait for. The loop stops once
    // nothing has arrived for 200 milliseconds, and the poll keeps the read from blocking.
    while (::poll(&ready, 1, 200) > 0) {
        const ssize_t n = ::read(terminal, chunk, sizeof chunk);
        if (n <= 0) break;
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(held);
    ::close(terminal);
    EXPECT_NE(shown.find("Eve^[]0;owned^G"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

TEST(CommandLine, HelpVersionAndUnknownCommands) {
    const Ran help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // The purposes in a column after the longest name, "collection".
    for (const char* line : {"  export      the Tiny Tafel of a suite database\n",
                             "  gedcom      the Tiny Tafel of a GEDCOM file, in one step\n",
                             "  check       read Tiny Tafels from any program and report what breaks the format\n",
                             "  match       the lines of MINE that match lines of the others\n",
                             "  collection  add, list or remove the Tiny Tafels that ttafel serve serves\n"})
        EXPECT_NE(help.out.find(line), std::string::npos) << help.out;
    // Help for a command is given without its operands, with status 0 and the usage line first.
    for (const char* command : {"export", "gedcom", "check", "match"}) {
        const Ran r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: ttafel ") + command, 0), 0u) << r.out;
    }
    EXPECT_EQ(run({"--version"}).out.rfind("ttafel ", 0), 0u);
    // An unknown option and an unknown command are treated alike: status 2, a hint on standard
    // error and nothing on standard output.
    for (const char* wrong : {"--frobnicate", "frobnicate"}) {
        const Ran r = run({wrong});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'ttafel --help'"), std::string::npos);
    }
}

}  // namespace
}  // namespace ttafel::commands
