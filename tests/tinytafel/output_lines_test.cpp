/*
 * Checks how report lines are cut, paged and sent, down to the exact bytes. A test puts text into
 * the program's line buffer, has it emitted into a recording channel, and compares the bytes and
 * the status line shown at each wait. The fixture starts out as a file report; printer tests
 * switch it over before the first line. Closing the report brings a last prompt, so those tests
 * queue a key for it.
 */
#include "tinytafel/output_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/output_channels.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;
using tinytafel::emitline;
using tinytafel::endreport;
using tinytafel::lastsentcolumn;

// The answer is the column before the run of blanks, and blanks left of the starting column do not
// count. In "(ABC           )" the C stands in column 28 and blanks fill 29 to 39, so the answer
// is 28 although the bracket stands in 40.
TEST(ReportLineEnd, LineIsSentUpToTheFirstElevenBlanksFromTheSurnameColumn) {
    struct Case {
        std::string line;
        // Counts from 1: column 16 plus the margin, so 21 for a margin of 5.
        int from;
        int last;
    };
    const std::vector<Case> cases = {
        {"N Pat Example", 16, 15},  // short lines keep their blanks to column 15
        {"", 16, 15},
        {"J520     .    :JONES", 16, 20},
        {"F Velmora Lineage Suite (MYTREE.NAM    )", 16, 40},
        {"F Velmora Lineage Suite (ABC           )", 16, 28},  // eleven inner blanks cut the line
        {"X2345678901234567890          Y", 16, 31},           // ten inner blanks do not
        {"     N Pat", 21, 20},                                // margin 5
        {std::string(255, 'x'), 16, 255},
        {std::string(250, 'x'), 16, 250},  // blanks past the end count
        {"abc", 300, 255},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        // Pads to the full 255 columns of a report line.
        line.resize(255, ' ');
        EXPECT_EQ(lastsentcolumn(line, c.from), c.last) << '"' << c.line << "\" from " << c.from;
    }
}

// A program whose report goes into a recording channel.
class EmitLine : public ::testing::Test {
  protected:
    // A file line ends with pstring[3] followed by eolextra, here "\r" and "\n".
    void SetUp() override {
        auto& rpt = t.prog.report;
        rpt.output = std::make_unique<platform::RecordingOutput>(out);
        rpt.rptdest = tinytafel::dest::kFile;
        t.prog.block.pstring[3] = "\r";
        t.prog.block.pstring[4] = "\f";
        rpt.eolextra = "\n";
    }
    // The printer has its whole line end in pstring[3], so eolextra must be empty or an extra "\n"
    // would follow. The bytes still go to the recording channel.
    void printer(int flength, std::string eject) {
        t.prog.report.rptdest = tinytafel::dest::kPrinter;
        t.prog.report.eolextra = "";
        t.prog.block.pstring[3] = "\r\n";
        t.prog.block.pstring[4] = std::move(eject);
        t.prog.printer.flength = flength;
    }
    // Overwrites as many blanks as the text is long, which keeps the buffer at 255 columns. This
    // relies on emitline blanking the buffer after the line before.
    void emit(std::string_view text) {
        t.prog.report.rptline.replace(static_cast<size_t>(t.prog.report.rptmargin), text.size(),
                                      text);
        emitline(t.prog);
    }
    // The status line each time the program waits for a key.
    void watchwaits() {
        t.keyboard.onwait = [this] { waits.push_back(t.statusline()); };
    }

    TestProgram t;
    platform::OutputRecord out;
    std::vector<std::string> waits;
};

TEST_F(EmitLine, FileLinesEndWithTheLineEndAndItsExtra) {
    emit("N Pat Example");
    emit("S530 1750*1920.SMITH\\Boston, MA");
    EXPECT_EQ(out.bytes, "N Pat Example  \r\nS530 1750*1920.SMITH\\Boston, MA\r\n");
    EXPECT_EQ(t.prog.report.rptline, std::string(255, ' '));
    EXPECT_EQ(t.prog.report.pageline, 2);
}

// With margin 3 the text starts in column 4 and the line is kept to column 18. Offset 1 takes the
// first column away and leaves 17: two blanks, 13 characters, two blanks.
TEST_F(EmitLine, OffsetCutsTheFirstColumnsAndDropsShorterLinesWhole) {
    t.prog.report.rptmargin = 3;
    t.prog.report.rptoffset = 1;
    emit("N Pat Example");
    EXPECT_EQ(out.bytes, "  N Pat Example  \r\n");

    out.bytes.clear();
    t.prog.report.rptmargin = 0;
    t.prog.report.rptoffset = 15;
    emit("N Pat");  // ends at column 15: nothing, not even a line end
    emit("J520     .    :JONES");
    EXPECT_EQ(out.bytes, "JONES\r\n");
}

TEST_F(EmitLine, PrinterPagesEndWithTheEjectAndTwoEmptyLines) {
    printer(5, "\f");  // a page ends when more than 4.5 line ends were sent
    for (const char* line : {"1", "2", "3", "4", "5", "6"}) emit(line);
    t.typekeys({"x"});
    endreport(t.prog);
    const std::string l = std::string(14, ' ') + "\r\n";
    EXPECT_EQ(out.bytes,
              "1" + l + "2" + l + "3" + l + "4" + l + "5" + l + "\f\r\n\r\n" + "6" + l + "\f");
}

// The mark \xFE is not sent. It causes a wait at the full page and another at the final eject,
// before the end prompt.
TEST_F(EmitLine, PauseMarkInTheEjectWaitsAfterEveryPage) {
    printer(3, "\f\xFE");
    watchwaits();
    for (const char* line : {"1", "2", "3", "4"}) emit(line);
    t.typekeys({"x", "PgDn", "y"});
    endreport(t.prog);
    const std::string l = std::string(14, ' ') + "\r\n";
    EXPECT_EQ(out.bytes, "1" + l + "2" + l + "3" + l + "\f\r\n\r\n4" + l + "\f");
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[0], std::string(27, ' ') + "WAITING at Surname #0..." + std::string(27, ' '));
    EXPECT_EQ(waits[1].substr(27, 24), "WAITING at Surname #0...");
    EXPECT_EQ(waits[2].substr(31, 16), "END of REPORT...");
}

// Two lines are out on a page of five, so endreport adds three line ends.
TEST_F(EmitLine, EmptyEjectFillsThePageWithLineEnds) {
    printer(5, "");
    emit("1");
    emit("2");
    t.typekeys({"x"});
    endreport(t.prog);
    const std::string l = std::string(14, ' ') + "\r\n";
    EXPECT_EQ(out.bytes, "1" + l + "2" + l + "\r\n\r\n\r\n");

    // The pause mark alone: the same fill, then a pause.
    out.bytes.clear();
    // endreport closes the channel, so the second report gets a new one.
    t.prog.report.output = std::make_unique<platform::RecordingOutput>(out);
    printer(4, "\xFE");
    watchwaits();
    emit("1");
    t.typekeys({"x", "y"});
    endreport(t.prog);
    EXPECT_EQ(out.bytes, "1" + l + "\r\n\r\n\r\n");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].substr(27, 20), "WAITING at Surname #");
}

TEST_F(EmitLine, FormLengthZeroStartsEveryLineAfterTheFirstOnANewPage) {
    printer(0, "\f");
    emit("1");
    emit("2");
    const std::string l = std::string(14, ' ') + "\r\n";
    EXPECT_EQ(out.bytes, "1" + l + "\f\r\n\r\n2" + l);
}

TEST_F(EmitLine, LineDroppedByTheOffsetStillTriggersThePendingPageEnd) {
    printer(1, "\f");
    emit("1");
    t.prog.report.rptoffset = 20;
    emit("2");
    EXPECT_EQ(out.bytes, "1" + std::string(14, ' ') + "\r\n\f\r\n\r\n");
}

TEST_F(EmitLine, WaitingPromptKeys) {
    struct Case {
        const char* key;
        int exitkey;
        bool pausereq;
        bool waitingstays;
    };
    const std::vector<Case> cases = {
        {"Esc", 27, false, true},
        {"PgDn", 81, true, false},
        {"Q", 81, false, false},  // the letter has PgDn's code but is no PgDn
        {"Enter", 13, false, false},
    };
    for (const Case& c : cases) {
        // A new program for each key: the prompt does not clear pausereq, so PgDn's request would
        // carry over to the "Q" case.
        TestProgram p;
        p.prog.report.rptentry = 12;
        // An arbitrary position, to show that the prompt puts the cursor back.
        p.prog.console.locate(7, 9);
        p.typekeys({c.key});
        tinytafel::waitprompt(p.prog);
        EXPECT_EQ(p.prog.form.exitkey, c.exitkey) << c.key;
        EXPECT_EQ(p.prog.report.pausereq, c.pausereq) << c.key;
        EXPECT_EQ(c.waitingstays ? p.statusline().substr(27, 25) : p.statusline().substr(26, 26),
                  c.waitingstays ? "WAITING at Surname #12..." : "Creating TINY TAFEL Output")
            << c.key;
        EXPECT_EQ(p.prog.console.cursorrow(), 7);
        EXPECT_EQ(p.prog.console.cursorcol(), 9);
    }
    // A pause already asked for stays asked for whatever the key.
    TestProgram p;
    p.prog.report.pausereq = true;
    p.typekeys({"x"});
    tinytafel::waitprompt(p.prog);
    EXPECT_TRUE(p.prog.report.pausereq);
}

// The first two tries fail and each takes one key; the third succeeds, so the line arrives just
// once.
TEST_F(EmitLine, FailedWriteIsRepeatedAfterAKey) {
    t.prog.report.rptname = "DEMO.TT       ";
    out.failures = 2;
    watchwaits();
    t.typekeys({"x", "Enter"});
    emit("N Pat Example");
    EXPECT_EQ(out.bytes, "N Pat Example  \r\n");
    EXPECT_EQ(out.failedwrites, 2);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0],
              std::string(27, ' ') + "Error writing to DEMO.TT       ..." + std::string(17, ' '));
    EXPECT_EQ(t.statusline().substr(26, 26), "Creating TINY TAFEL Output");
    EXPECT_FALSE(t.prog.report.abandoned);
    EXPECT_NE(t.prog.form.exitkey, 27);
}

TEST_F(EmitLine, EscAtAWriteErrorGivesTheReportUp) {
    printer(5, "\f");
    emit("1");
    out.failures = 1;
    t.typekeys({"Esc"});
    emit("2");
    EXPECT_TRUE(t.prog.report.abandoned);
    EXPECT_EQ(t.prog.form.exitkey, 27);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_EQ(t.prog.report.rptline, std::string(255, ' '));
    // No final page eject after a give-up.
    t.typekeys({"x"});
    endreport(t.prog);
    EXPECT_EQ(out.bytes, "1" + std::string(14, ' ') + "\r\n");
    EXPECT_EQ(t.statusline(), std::string(31, ' ') + std::string(47, ' '));
}

// "x" answers the write error and "y" the end prompt.
TEST_F(EmitLine, FailingFinalEjectIsRetriedLikeEveryWrite) {
    printer(5, "\f");
    emit("1");
    out.failures = 1;
    t.typekeys({"x", "y"});
    endreport(t.prog);
    EXPECT_EQ(out.bytes, "1" + std::string(14, ' ') + "\r\n\f");
    EXPECT_EQ(out.failedwrites, 1);
}

// Here the line itself is written without an error and the failure shows only at the close, yet
// the user is still told before the end prompt.
TEST_F(EmitLine, OutputThatFailsToArriveAtTheCloseIsReported) {
    t.prog.report.rptname = "LPT1:";
    out.closefails = true;
    watchwaits();
    emit("1");
    t.typekeys({"x", "y"});
    endreport(t.prog);
    EXPECT_TRUE(out.closed);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].substr(27, 25), "Error writing to LPT1:...");
    EXPECT_EQ(waits[1].substr(31, 16), "END of REPORT...");
}

TEST_F(EmitLine, ScreenLinesStartAtRowOneAndScrollAboveTheStatusLine) {
    t.prog.report.rptdest = tinytafel::dest::kScreen;
    t.prog.report.output = std::make_unique<platform::ScreenOutput>(t.prog.console);
    t.prog.console.locate(1, 1);
    for (int i = 1; i <= 30; ++i) emit("line " + std::to_string(i));
    EXPECT_EQ(t.textat(1, 1, 8), "line 8  ");
    EXPECT_EQ(t.textat(23, 1, 8), "line 30 ");
    EXPECT_EQ(t.textat(24, 1, 8), "        ");
    EXPECT_EQ(t.prog.console.cursorrow(), 24);
    EXPECT_EQ(t.prog.console.cursorcol(), 1);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

}  // namespace
}  // namespace ttafel
