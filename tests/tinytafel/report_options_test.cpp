/*
 * Types F5 and its answers on the full-screen program and compares screens, settings and output
 * with the example report. The answers follow a fixed order: sequence, interest level, group size
 * if the level is 0, destination, a pause while the lines are written, and a key at the end. The
 * screen log is read by index, entry 0 being the main loop and later ones the questions and
 * messages in turn, so one question more or fewer shifts the rest. Tests with a list of cases
 * build a new program for each, so that no order, level or file carries over.
 */
#include "tinytafel/report_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "platform/text.h"
#include "surnames/browse_fixture.h"
#include "tinytafel/report_fixture.h"

namespace ttafel {
namespace {

using testing::readbytes;
using testing::ScreenLog;
using testing::statusof;
using testing::TestProgram;

// Polls that find no key while the lines are written, so that the next key is
// the answer to "END of REPORT...".
constexpr std::string_view kWriting = "idle:9";

std::string text(const gedcom::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The example set up for F5, with lines ending in a carriage return alone.
class CreateReport : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::setupexample(t);
        t.prog.block.pstring[3] = "\r";
    }
    std::string file() const { return text(readbytes(t, "DEMO.TT")); }
    TestProgram t;
};

TEST_F(CreateReport, FileReportIsTheExampleAfterOneCarriageReturn) {
    ScreenLog log(t);
    t.typekeys({"F5", "1", "0", "Enter", "3", kWriting, "x"});
    t.run();
    EXPECT_EQ(file(), "\r" + testing::examplereport());
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log.statusline(0), std::string(78, ' '));  // the main loop
    EXPECT_EQ(log.statusline(1), statusof(20, "Select Sequence:  1) Surname  2) Soundex"));
    EXPECT_EQ(log.statusline(2), statusof(21, "Minimum Interest Level to Report (0-3)"));
    // The prompt fills 43 columns from column 17, so the answer starts at 17 + 43 = 60; the
    // default, 1, stands at the right end of columns 60 to 63.
    EXPECT_EQ(log.textat(3, 25, 17, 47), "Enter Minimum Size Surname Group to Report:   1");
    EXPECT_EQ(log.pairat(3, 25, 60), 9);
    EXPECT_EQ(log.statusline(4), statusof(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE"));
    EXPECT_EQ(log.statusline(5), statusof(32, "END of REPORT..."));
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_FALSE(t.prog.report.output);
}

TEST_F(CreateReport, FileLinesEndWithALineFeedAfterTheLineEnd) {
    struct Case {
        std::string lineend;
        std::string firstline;
    };
    // A line feed is added where the line end has none: CR becomes CR LF, and an empty one becomes
    // LF alone. CR LF and LF CR already hold one and go out unchanged.
    const std::vector<Case> cases = {
        {"\r", "N Pat Example  \r\n"},
        {"\r\n", "N Pat Example  \r\n"},
        {"", "N Pat Example  \n"},
        {"\n\r", "N Pat Example  \n\r"},
    };
    for (const Case& c : cases) {
        TestProgram p;
        testing::setupexample(p);
        p.prog.block.pstring[3] = c.lineend;
        p.typekeys({"F5", "1", "0", "Enter", "3", kWriting, "x"});
        p.run();
        // The extra byte is the carriage return that opens the file, the same in all four cases,
        // even with an empty line end. With CR LF that is 1 + 15 characters of text + 2 = 18
        // bytes.
        EXPECT_EQ(text(readbytes(p, "DEMO.TT")).substr(0, c.firstline.size() + 1),
                  "\r" + c.firstline);
    }
}

TEST_F(CreateReport, ExistingFileIsReplaced) {
    // The old file is far longer than the ten-line report, so writing over its start without
    // emptying it would leave a tail of x.
    testing::writebytes(t, "DEMO.TT", gedcom::Bytes(5000, 'x'));
    t.typekeys({"F5", "1", "0", "Enter", "3", kWriting, "x"});
    t.run();
    EXPECT_EQ(file(), "\r" + testing::examplereport());
}

TEST_F(CreateReport, SoundexOrderIsSortedOnceAndTableOrderRestoredWithoutSorting) {
    t.typekeys({"F5", "2", "0", "Enter", "3", kWriting, "x"});
    t.run();
    EXPECT_EQ(t.prog.table.curseq, 2);
    // A second Soundex report uses seq as it stands: swap it to see that no sort ran.
    std::swap(t.prog.table.seq[1], t.prog.table.seq[2]);
    t.typekeys({"F5", "2", "0", "Enter", "3", kWriting, "x"});
    t.run();
    // JONES has J520 and SMITH S530, so a sort would put J520 first; S530 in front means the
    // swapped seq was used as found.
    EXPECT_LT(file().find("S530"), file().find("J520"));
    t.typekeys(
        {"F5", "x", "0", "Enter", "3", kWriting, "x"});  // any key but "2" means Surname order
    t.run();
    EXPECT_EQ(t.prog.table.curseq, 1);
    // seq was still swapped when this report began, so Surname order does not rest on what the
    // Soundex reports left there.
    EXPECT_EQ(file(), "\r" + testing::examplereport());
}

TEST_F(CreateReport, InterestLevelAndGroupSize) {
    struct Case {
        std::vector<std::string_view> keys;
        int minlevel;
        int rptmingroup;
    };
    // Level 7 is cut to 3, and as a level above 0 brings no group-size question, the next key, 3,
    // already picks FILE. Typed sizes are held against mingroup, 4: 2 is raised to 4, while 12.7
    // is rounded to 13.
    const std::vector<Case> cases = {
        {{"F5", "1", "7", "3", kWriting, "x"}, 3, 4},  // above 3 is 3; no group-size question
        {{"F5", "1", "a", "Enter", "3", kWriting, "x"},
         0,
         4},  // a letter is 0; nothing typed: mingroup
        {{"F5", "1", "0", "2   ", "Enter", "3", kWriting, "x"}, 0, 4},  // below mingroup
        {{"F5", "1", "0", "12.7", "Enter", "3", kWriting, "x"}, 0, 13},
    };
    for (const Case& c : cases) {
        TestProgram p;
        testing::setupexample(p);
        p.prog.table.mingroup = 4;
        for (std::string_view key : c.keys) p.typekeys({key});
        p.run();
        EXPECT_EQ(p.prog.table.minlevel, c.minlevel) << c.keys[2];
        EXPECT_EQ(p.prog.report.rptmingroup, c.rptmingroup) << c.keys[2];
        EXPECT_FALSE(readbytes(p, "DEMO.TT").empty());
    }
}

TEST_F(CreateReport, EscAtAnyQuestionWritesNothing) {
    const std::vector<std::vector<std::string_view>> cases = {{"F5", "Esc"},
                                                              {"F5", "1", "Esc"},
                                                              {"F5", "1", "0", "Esc"},
                                                              {"F5", "1", "0", "Enter", "Esc"}};
    for (const auto& keys : cases) {
        TestProgram p;
        testing::setupexample(p);
        // Level 2 differs from the 0 typed below and so shows whether an answer was stored: the
        // runs of two and three keys stop before the level is given and keep 2, the longer ones
        // have stored 0.
        p.prog.table.minlevel = 2;
        for (std::string_view key : keys) p.typekeys({key});
        p.run();
        EXPECT_TRUE(readbytes(p, "DEMO.TT").empty()) << keys.size();
        // A level once chosen stays chosen.
        EXPECT_EQ(p.prog.table.minlevel, keys.size() > 3 ? 0 : 2) << keys.size();
        EXPECT_EQ(p.statusline(), std::string(78, ' '));
    }
}

TEST_F(CreateReport, EmptyTableIsRefused) {
    // Without setupexample the table has no surnames, so F5 stops at the message before its first
    // question, and x answers that message.
    TestProgram p;
    ScreenLog log(p);
    p.typekeys({"F5", "x"});
    p.run();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.statusline(1), statusof(27, "Surname Table is Empty..."));
}

TEST_F(CreateReport, OtherKeysAtSelectSoundTheTone) {
    ScreenLog log(t);
    t.typekeys({"F5", "1", "0", "Enter", "4", "a", "3", kWriting, "x"});
    t.run();
    EXPECT_EQ(t.tone.sounds.size(), 2u);
    // The first SELECT is entry 4. The key 4 there and the letter a at entry 5 leave the question
    // standing, each with one tone, and 3 is taken at entry 6.
    EXPECT_EQ(log.statusline(5), statusof(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE"));
    EXPECT_EQ(file(), "\r" + testing::examplereport());
}

TEST_F(CreateReport, ScreenDestinationNeedsNoQuestionAndHasNoMargin) {
    t.prog.block.fname[fnames::kPrinterDest] = "SCRN:";
    // With a margin of 5 in the printer settings, the text at column 1 and the 0 in rptmargin come
    // from the screen destination and not from a default.
    t.prog.printer.fmargin = 5;
    ScreenLog log(t);
    t.typekeys({"F5", "1", "0", "Enter", kWriting, "x"});
    t.run();
    ASSERT_EQ(log.size(), 5u);  // the main loop, three questions, END of REPORT
    EXPECT_EQ(log.statusline(4), statusof(32, "END of REPORT..."));
    EXPECT_EQ(log.textat(4, 1, 1, 17), "N Pat Example    ");
    EXPECT_EQ(log.textat(4, 9, 1, 44), "S530 1750*1920.SMITH\\Boston, MA/Chicago, IL ");
    EXPECT_EQ(log.textat(4, 10, 1, 16), "W 21 Dec 1993   ");
    EXPECT_EQ(log.textat(4, 11, 1, 80), std::string(80, ' '));
    EXPECT_EQ(t.prog.report.rptmargin, 0);
    // The main screen is back.
    EXPECT_EQ(t.textat(18, 8, 29), "F5  Create TTAFEL Report/File");
    EXPECT_EQ(t.textat(15, 50, 11), "Pat Example");
    EXPECT_TRUE(readbytes(t, "DEMO.TT").empty());
}

TEST_F(CreateReport, ScreenChosenAtSelectScrollsAboveTheStatusLine) {
    ScreenLog log(t);
    t.typekeys({"F5", "1", "0", "Enter", "1", kWriting, "x"});
    t.run();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log.textat(5, 1, 1, 15), "N Pat Example  ");
    EXPECT_EQ(log.statusline(5), statusof(32, "END of REPORT..."));
}

TEST_F(CreateReport, PrinterGetsItsStartStringsLineEndsAndAFinalEject) {
    t.files.devices().lpt1.path = t.path("printer.out");
    t.prog.block.pstring[1] = "\x1b@";
    t.prog.block.pstring[2] = "\x1bM";
    t.prog.block.pstring[3] = "\r\n";
    t.prog.block.pstring[4] = "\f";
    t.typekeys({"F5", "1", "0", "Enter", "2", kWriting, "x"});
    t.run();
    // Strings 1, 2 and 3 go out in that order before the first line, and string 4 once after the
    // last. The line end is CR LF here because the example's lines end so.
    EXPECT_EQ(text(readbytes(t, "printer.out")),
              "\x1b@\x1bM\r\n" + testing::examplereport() + "\f");
}

TEST_F(CreateReport, PrinterThatFailsToOpenAsksAgainAndReopens) {
    t.files.devices().lpt1.path = "/dev/full";  // start-up strings cannot be sent
    t.prog.block.pstring[3] = "\r\n";
    ScreenLog log(t);
    // The new hook copies the one in place and calls it first, so that this wait is still handled
    // with the message on the screen before the path changes.
    t.keyboard.onwait = [&, hook = t.keyboard.onwait] {
        hook();
        if (t.statusline().find("Unable") != std::string::npos) {
            t.files.devices().lpt1.path = t.path("printer.out");  // the printer is switched on
        }
    };
    t.typekeys({"F5", "1", "0", "Enter", "2", "x", "2", kWriting, "x"});
    t.run();
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log.statusline(5),
              fitted(statusof(26, "Unable to open file LPT1:..."), 71) + std::string(7, ' '));
    EXPECT_EQ(log.tones(5), 1u);
    EXPECT_EQ(log.statusline(6), statusof(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE"));
    EXPECT_EQ(text(readbytes(t, "printer.out")).substr(0, 19), "\r\nN Pat Example  \r\n");
}

TEST_F(CreateReport, WriteErrorOnTheLinesRetriesThenEscGivesUp) {
    t.files.devices().lpt1.path = "/dev/full";
    t.prog.block.pstring[3] = "";  // nothing to send at the start: the first line fails
    ScreenLog log(t);
    t.typekeys({"F5", "1", "0", "Enter", "2", "x", "Esc", "x"});
    t.run();
    // The main loop, three questions and SELECT make five entries. x at the first error tries the
    // line again and brings the second error, Esc there gives up, and END of REPORT still waits
    // for a key: eight.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log.statusline(5), statusof(28, "Error writing to LPT1:..."));
    EXPECT_EQ(log.statusline(6), statusof(28, "Error writing to LPT1:..."));
    EXPECT_EQ(log.statusline(7), statusof(32, "END of REPORT..."));
    EXPECT_TRUE(t.prog.report.abandoned);
}

TEST_F(CreateReport, FileNamedLikeADatabaseFileIsNeverEmptied) {
    const gedcom::Bytes before = readbytes(t, "MYTREE.NAM");
    // The name is in lower case while the file is MYTREE.NAM, so the refusal has to see past
    // letter case, and it has to come before the file is emptied.
    t.prog.block.fname[fnames::kTtafelFile] = fitted("mytree.nam", 14);
    ScreenLog log(t);
    t.typekeys({"F5", "1", "0", "Enter", "3", "x", "Esc"});
    t.run();
    EXPECT_EQ(readbytes(t, "MYTREE.NAM"), before);
    EXPECT_TRUE(log.statusshowed("Unable to open file mytree.nam    ..."));
    EXPECT_EQ(log.statusline(6), statusof(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE"));
}

// The next program of the suite starts from the hand-over block: a report never
// replaces it, under its own name, another case, a link or the name it was read from.
TEST(CreateReportOverTheBlock, TheHandOverBlockIsNeverReplaced) {
    struct Case {
        const char* ttafelfile;
        const char* blockfile;  // the program's block path unless "velmora.blk"
        const char* link;       // "symlink" or "hard": ttafelfile is made a link to the block
    };
    // The cases differ in how the name leads to the block: the same name, another letter case, a
    // symbolic link, and a hard link, which shares the file but not the path, so comparing
    // resolved paths would not find it. In the last case the block has a name of its own, set in
    // blockpath.
    const Case cases[] = {
        {"velmora.blk", "velmora.blk", ""},
        {"VELMORA.BLK", "velmora.blk", ""},
        {"REPORT.TT", "velmora.blk", "symlink"},
        {"REPORT.TT", "velmora.blk", "hard"},
        {"SUITE.BLK", "suite.blk", ""},
    };
    for (const Case& c : cases) {
        TestProgram t;
        testing::setupexample(t);
        const std::string block = t.path(c.blockfile);
        testing::writebytes(t, c.blockfile, gedcom::Bytes{'b', 'l', 'o', 'c', 'k'});
        const std::string link = t.path(c.ttafelfile);
        if (std::string_view(c.link) == "symlink") std::filesystem::create_symlink(block, link);
        if (std::string_view(c.link) == "hard") std::filesystem::create_hard_link(block, link);
        if (std::string_view(c.blockfile) != "velmora.blk") t.prog.blockpath = block;
        t.prog.block.fname[fnames::kTtafelFile] = fitted(c.ttafelfile, 14);
        ScreenLog log(t);
        t.typekeys({"F5", "1", "0", "Enter", "3", "x", "Esc"});
        t.run();
        EXPECT_EQ(text(readbytes(t, c.blockfile)), "block") << c.ttafelfile << " " << c.link;
        EXPECT_TRUE(log.statusshowed("Unable to open file " + fitted(c.ttafelfile, 14) + "..."))
            << c.ttafelfile << " " << c.link;
    }
}

}  // namespace
}  // namespace ttafel
