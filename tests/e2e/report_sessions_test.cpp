// F3, F4 and F5 as a user meets them: the surname table built from the SELECT
// work file, the header information typed in, and the Tiny Tafel report
// written to a file, to the screen and to a printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "sessions.h"

namespace ttafel::e2e {
namespace {

// 1234 individuals, of whom the SELECT work file marks the 12 JONES (none with
// a year; interest levels 1 and 2 at their ends) and the 45 SMITH (born 1750 in
// Boston, MA with level 3, to 1920 in Chicago, IL with level 1).
std::string exampledatabase() {
    std::string d = "stamp VELDB1\n"
                    "files name=MYTREE.NAM misc=MYTREE.MSC index=MYTREE.IDX select=MYTREE.SEL\n"
                    "sortkeys 1 2\n";
    char line[96];
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(line, sizeof line, "indiv JONES | J%02d | M | 0 | | %s\n", i,
                      i == 1 ? "ail=1" : i == 12 ? "dil=2" : "");
        d += line;
    }
    for (int i = 1; i <= 45; ++i) {
        const char* rest = i == 1 ? "1750 | Boston, MA | ail=3" : i == 45 ? "1920 | Chicago, IL | dil=1" : "1800";
        std::snprintf(line, sizeof line, "indiv SMITH | S%02d | F | %s\n", i, rest);
        d += line;
    }
    for (int i = 1; i <= 1234 - 57; ++i) {
        std::snprintf(line, sizeof line, "indiv WILSON | W%04d | M | 1900\n", i);
        d += line;
    }
    return d + "select 1-57\n";
}

// The lines of the example's report after its header lines, each without its line end.
std::vector<std::string> reportbody(const std::string& today) {
    return {"F Velmora Lineage Suite (MYTREE.NAM    )", "Z 2     T=57  F=1234", "J520     .    :JONES",
            "S530 1750*1920.SMITH\\Boston, MA/Chicago, IL", "W " + today + "  "};
}

std::string today() {
    platform::Date date = platform::SystemClock().today();
    return makedate(date.year, date.month * 100 + date.day);
}

std::string joined(const std::vector<std::string>& lines, std::string_view lineend) {
    std::string out;
    for (const std::string& l : lines) out += l + std::string(lineend);
    return out;
}

class EndToEndReportTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (IsSkipped()) return;
        createdatabase(terminal, exampledatabase());
        block.fname[fnames::kNameFile] = fitted("MYTREE.NAM", 14);
        block.fname[fnames::kMiscFile] = fitted("MYTREE.MSC", 14);
        block.fname[fnames::kIndexFile] = fitted("MYTREE.IDX", 14);
        block.fname[fnames::kSelectFile] = fitted("MYTREE.SEL", 14);
        block.fname[fnames::kTtafelFile] = fitted("MYTREE.TT", 14);
    }

    // F3 with base B and the default limits.
    void buildtable() {
        terminal.keys({"F3"});
        reply(10, "Select BASE:  A) Full File  B) Select File  C) Relative File", {"b"});
        reply(17, "Enter Maximum Number of Surnames to Record:", {"Enter"});
        reply(21, "Minimum Interest Level to Record (0-3)", {"0"});
        reply(17, "Enter Minimum Size Surname Group to Record:", {"Enter"});
        reply(22, "Surname Table contains 2 entries...", {"x"});
        ASSERT_TRUE(waitformainloop(terminal));
    }

    // F4 with the researcher of the example.
    void typeheader() {
        terminal.keys({"F4"});
        ASSERT_TRUE(waitforstatus(terminal, 24, "Change HEADER INFO, then Press F1"));
        terminal.type("Pat Example");
        terminal.keys({"Tab"});
        terminal.type("12 Elm Street");
        terminal.keys({"Tab"});
        terminal.type("Springfield, IL");
        terminal.keys({"Tab", "Tab"});
        terminal.type("(217)555-0123");  // fills the field: the cursor runs on to SERVICE
        terminal.keys({"Tab", "Tab"});
        terminal.type("Researching Illinois lines");
        terminal.keys({"F1"});
        ASSERT_TRUE(waitformainloop(terminal));
    }

    // F5 in surname order with every entry, up to the destination.
    void report(std::string_view destination) {
        terminal.keys({"F5"});
        reply(20, "Select Sequence:  1) Surname  2) Soundex", {"1"});
        reply(21, "Minimum Interest Level to Report (0-3)", {"0"});
        reply(17, "Enter Minimum Size Surname Group to Report:", {"Enter"});
        reply(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE", {destination});
    }

    void endreport() {
        reply(32, "END of REPORT...", {"x"});
        ASSERT_TRUE(waitformainloop(terminal));
    }
};

TEST_F(EndToEndReportTest, FileReportHoldsTheHeaderTheSurnamesAndTheDate) {
    block.pstring[3] = "\r";  // a file then gets a line feed after every carriage return
    startprogram();
    buildtable();
    PaneCapture pane = terminal.capture();
    EXPECT_EQ(pane.textat(9, 62, 16), "(   57 of  1234)");
    EXPECT_TRUE(inpair(pane, 10, 52, block, 5)) << "B is marked as the export base";

    typeheader();
    EXPECT_EQ(terminal.capture().textat(15, 45, 34), "NAME:Pat Example                  ");
    const std::string day = today();
    report("3");
    endreport();

    std::vector<std::string> lines = {"N Pat Example  ", "A 12 Elm Street", "A Springfield, IL", "T (217)555-0123",
                                      "R Researching Illinois lines"};
    for (const std::string& l : reportbody(day)) lines.push_back(l);
    EXPECT_EQ(readfile(terminal.dir() / "MYTREE.TT"), "\r" + joined(lines, "\r\n"));
}

TEST_F(EndToEndReportTest, ScreenReportShowsTheLinesThenTheMainScreenComesBack) {
    startprogram();
    buildtable();
    const PaneCapture before = terminal.capture();
    const std::string day = today();
    report("1");
    ASSERT_TRUE(waitforstatus(terminal, 32, "END of REPORT..."));
    PaneCapture pane = terminal.capture();
    std::vector<std::string> lines = reportbody(day);
    for (int row = 1; row <= static_cast<int>(lines.size()); ++row) {
        EXPECT_EQ(pane.textat(row, 1, static_cast<int>(lines[row - 1].size())), lines[row - 1]);
    }
    endreport();
    EXPECT_TRUE(terminal.waituntil([&](const PaneCapture& now) { return now.looksalike(before); },
                                   "the main screen as before"));
}

TEST_F(EndToEndReportTest, AKeyDuringTheSurnameLinesPausesTheReportAndEscGivesItUp) {
    block.pstring[3] = "\r";
    startprogram();
    buildtable();
    terminal.keys({"F5"});
    reply(20, "Select Sequence:  1) Surname  2) Soundex", {"1"});
    reply(21, "Minimum Interest Level to Report (0-3)", {"0"});
    reply(17, "Enter Minimum Size Surname Group to Report:", {"Enter"});
    // The key after the destination is already there when the first surname line is written.
    reply(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE", {"3", "x"});
    reply(28, "WAITING at Surname #1...", {"Escape"});
    endreport();
    std::vector<std::string> lines = reportbody(today());
    lines.resize(3);  // F, Z and the first surname; no W line
    EXPECT_EQ(readfile(terminal.dir() / "MYTREE.TT"), "\r" + joined(lines, "\r\n"));
}

TEST_F(EndToEndReportTest, PrinterReportGoesWhereThePrinterIsSet) {
    const std::filesystem::path printout = terminal.dir() / "printout";
    block.pstring[1] = "\x1b@";  // reset, then condensed type
    block.pstring[2] = "\x0f";
    block.pstring[3] = "\r\n";
    block.pstring[4] = "\f";
    Launch launch = ttafel();
    launch.env = {{"TTAFEL_LPT1", printout.string()}};
    startprogram(launch);
    buildtable();
    const std::string day = today();
    report("2");
    endreport();
    EXPECT_EQ(readfile(printout), "\x1b@\x0f\r\n" + joined(reportbody(day), "\r\n") + "\f");
}

}  // namespace
}  // namespace ttafel::e2e
