// One long session on the demo database, function after function, looking at
// what each leaves behind for the next: the main screen, the status line, the
// colours in force, open files and the values the next function starts from.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_fixture.h"
#include "database/record_layouts.h"
#include "description.h"
#include "forms/status_line.h"
#include "platform/handover_block.h"
#include "platform/default_block.h"
#include "shell/main_loop.h"
#include "shell/main_screen.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;
namespace name = database::layout::name;

// The lines of a report file, without their line ends.
std::vector<std::string> reportlines(const TestProgram& t) {
    const auto bytes = testing::readbytes(t, "DEMO.TT");
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '\r') line.erase(0, 1);
        lines.push_back(line);
    }
    return lines;
}

// The surname lines of a report: those after the Z line, up to the W line.
std::vector<std::string> surnamelines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.starts_with("W ")) break;
        if (inside) out.push_back(line);
        if (line.starts_with("Z ")) inside = true;
    }
    return out;
}

class WholeSession : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writemodel(t, testing::demomodel());
        t.typekeys({"Esc"});  // a refused key: the main screen is drawn, nothing else
        ASSERT_EQ(t.run(), 1);
    }

    // Runs the main loop over `keys` until it waits for a function key again.
    void then(std::initializer_list<std::string_view> keys) {
        t.typekeys(keys);
        ASSERT_EQ(shell::mainloop(t.prog), 1);
        ASSERT_EQ(t.keyboard.waitsafterend(), 0)
            << "a prompt waited for a key the session did not give";
    }

    // What the main loop must show while it waits: the main screen as a fresh
    // start on today's values draws it, a blank status line, no cursor, colour
    // pair 6 selected, and no file left open. Column 80 and the end of the
    // status line lie outside everything drawn: start-up leaves them as it
    // finds them, a report on the screen clears them.
    void expectmainloopwaits() {
        TestProgram fresh(t.prog.block);
        shell::startup(fresh.prog);
        fresh.prog.printer = t.prog.printer;
        fresh.prog.header = t.prog.header;
        fresh.prog.sel.slctcnt = t.prog.sel.slctcnt;
        fresh.prog.sel.filecnt = t.prog.sel.filecnt;
        fresh.prog.sel.exportbase = t.prog.sel.exportbase;
        shell::drawmain(fresh.prog);
        forms::colorpair(fresh.prog, 1);
        forms::clearstatus(fresh.prog);
        for (int row = 1; row <= platform::kRows; ++row) {
            const int last = row == platform::kStatusRow ? 78 : 79;
            for (int col = 1; col <= last; ++col) {
                ASSERT_EQ(t.prog.console.cell(row, col), fresh.prog.console.cell(row, col))
                    << "row " << row << ", column " << col << ": [" << t.rowtext(row) << "]";
            }
        }
        EXPECT_FALSE(t.prog.console.cursorvisible());
        EXPECT_EQ(t.prog.console.attribute(),
                  platform::attrof(t.prog.block.fgcolor[6], t.prog.block.bgcolor[6]));
        EXPECT_FALSE(t.prog.db.namefile || t.prog.db.miscfile || t.prog.db.indexfile ||
                     t.prog.db.relfile || t.prog.db.selectfile || t.prog.report.output);
    }

    TestProgram t;
};

const std::initializer_list<std::string_view> kBuildFullFile = {"F3",    "A",         "Enter", "0",
                                                                "Enter", "idle:5000", "x"};
const std::initializer_list<std::string_view> kSoundexReportToFile = {
    "F5", "2", "idle:5000", "0", "Enter", "3", "idle:5000", "x"};

TEST_F(WholeSession, EveryFunctionHandsTheNextOneAWholeMainScreen) {
    expectmainloopwaits();

    then(kBuildFullFile);
    const int ns = t.prog.table.NS;
    ASSERT_GT(ns, 8);
    expectmainloopwaits();

    then(kSoundexReportToFile);
    const auto first = reportlines(t);
    const auto surnames = surnamelines(first);
    ASSERT_EQ(static_cast<int>(surnames.size()), ns);
    for (std::size_t i = 1; i < surnames.size(); ++i) {
        EXPECT_LE(surnames[i - 1].substr(0, 4), surnames[i].substr(0, 4)) << "Soundex order";
    }
    expectmainloopwaits();

    // The first entry's earliest-end level becomes 3 and is written back.
    const int earliest = t.prog.table.earlyindiv[1];
    const auto namebefore = testing::readbytes(t, "DEMO.NAM");
    then({"F6", "Tab", "*", "F1", "Y"});
    expectmainloopwaits();
    EXPECT_FALSE(t.prog.table.changespending);
    const auto nameafter = testing::readbytes(t, "DEMO.NAM");
    ASSERT_EQ(nameafter.size(), namebefore.size());
    // Individual n is record n + 1, which starts at byte n * 100.
    const auto flags = static_cast<std::size_t>(earliest * name::kRecordLength + name::kIntFlags);
    for (std::size_t i = 0; i < namebefore.size(); ++i) {
        if (i == flags) continue;
        EXPECT_EQ(nameafter[i], namebefore[i]) << "byte " << i;
    }
    EXPECT_EQ(nameafter[flags], (namebefore[flags] & ~12) | 12);

    // The next build takes the written level from the NAME file.
    then(kBuildFullFile);
    ASSERT_EQ(t.prog.table.NS, ns);
    EXPECT_EQ(t.prog.table.earlyindiv[1], earliest);
    EXPECT_EQ((t.prog.table.tflags[1] >> 2) & 3, 3);
    expectmainloopwaits();

    // The same report again; only the entry's level symbol differs.
    then(kSoundexReportToFile);
    const auto second = reportlines(t);
    ASSERT_EQ(second.size(), first.size());
    int differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i];
    EXPECT_EQ(differing, 1);
    expectmainloopwaits();

    // Another NAME file name empties the table and drops the export base.
    then({"F1", "X", "F1"});
    EXPECT_EQ(t.prog.table.NS, 0);
    EXPECT_EQ(t.prog.sel.exportbase, 0);
    expectmainloopwaits();
    then({"F6", "x"});
    expectmainloopwaits();
    then({"F5", "x"});
    expectmainloopwaits();
    then({"F1", "D", "F1"});
    expectmainloopwaits();

    then({"F2", "Tab", "Tab", "Tab", "Tab", "2 ", "F1"});
    EXPECT_EQ(t.prog.printer.fmargin, 2);
    expectmainloopwaits();
    then({"F4", "Pat Example", "F1"});
    EXPECT_EQ(t.prog.header.NAME.substr(0, 11), "Pat Example");
    expectmainloopwaits();

    // The other two bases, and a report of the last on the screen.
    then({"F3", "B", "Enter", "0", "Enter", "idle:5000", "x"});
    EXPECT_EQ(t.prog.sel.exportbase, 2);
    expectmainloopwaits();
    then({"F1", "Tab", "Tab", "Tab", "Tab", "X", "F1"});
    EXPECT_EQ(t.prog.sel.exportbase, 0);
    expectmainloopwaits();
    then({"F1", "Tab", "Tab", "Tab", "Tab", "D", "F1"});
    then({"F3", "C", "Enter", "0", "Enter", "idle:5000", "x"});
    EXPECT_EQ(t.prog.sel.exportbase, 3);
    expectmainloopwaits();
    then({"F5", "1", "0", "Enter", "1", "idle:5000", "x"});
    expectmainloopwaits();

    // A printer setup from the setup table.
    then({"F2", "Tab", "2", "F1"});
    EXPECT_EQ(t.prog.printer.psetup, 2);
    expectmainloopwaits();

    // Changes not written stay pending and are asked about again.
    then({"F6", "Alt+0", "Tab", "Tab", ":", "F1", "N"});
    EXPECT_TRUE(t.prog.table.changespending);
    expectmainloopwaits();
    then({"F6", "F1", "N"});
    expectmainloopwaits();

    // Functions left with Esc part way.
    then({"F3", "Esc"});
    expectmainloopwaits();
    then({"F3", "A", "Esc"});
    expectmainloopwaits();
    then(kBuildFullFile);
    expectmainloopwaits();
    then({"F5", "1", "Esc"});
    expectmainloopwaits();
    then({"F5", "1", "0", "Enter", "Esc"});
    expectmainloopwaits();
    then({"F6", "PgDn", "Esc"});
    expectmainloopwaits();
    then({"F4", "X", "Esc"});
    expectmainloopwaits();
    then({"F2", "X", "Esc"});
    expectmainloopwaits();

    // A screen report paused by a key and given up there; a printer that
    // cannot be opened, then Esc at the destination question.
    then({"F5", "1", "0", "Enter", "1", "x", "Esc", "x"});
    expectmainloopwaits();
    then({"F5", "1", "0", "Enter", "2", "x", "Esc"});
    expectmainloopwaits();

    // A full table, and a walk given up with Esc.
    then({"F3", "A", "CtrlEnd", "2", "Enter", "0", "Enter", "idle:5000", "x", "x"});
    EXPECT_EQ(t.prog.table.NS, 2);
    expectmainloopwaits();
    then({"F6", "PgDn", "F1"});
    expectmainloopwaits();
    then({"F3", "A", "CtrlEnd", "1000", "Enter", "0", "Enter", "idle:20", "Esc", "x"});
    EXPECT_GT(t.prog.table.NS, 0);
    EXPECT_LT(t.prog.table.NS, ns);
    expectmainloopwaits();
    then(kSoundexReportToFile);
    expectmainloopwaits();

    // The menu gets the block with the setup loaded by F2 and nothing else changed.
    HandoverBlock expected = defaultblock();
    expected.pstring = t.prog.block.pstring;
    EXPECT_EQ(t.prog.block, expected);
    EXPECT_NE(t.prog.block.pstring, defaultblock().pstring);
    t.typekeys({"F9"});
    EXPECT_EQ(shell::mainloop(t.prog), 0);
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    EXPECT_EQ(t.handoff.starts[0].program, "VELMENU");
    EXPECT_EQ(t.handoff.starts[0].block, formatblock(t.prog.block));
}

}  // namespace
}  // namespace ttafel
