/*
 * Checks the main screen by reading characters and colour pairs back from the console cells. The
 * fixture runs start-up, which draws the screen from the default values, and some tests look at
 * that drawing directly. Others change a value first and must then call the routine that redraws
 * that part, as the change does not reach the screen by itself. The picture test calls the number
 * formatting without a screen.
 */
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "database/base_area.h"
#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

class MainScreen : public ::testing::Test {
protected:
    void SetUp() override { shell::startup(t.prog); }
    // Every fixed text of a table at its place and in the pair of its type
    // (blanks aside: fields are shown over the blanks of "(      of      )").
    void expecttexts(std::span<const forms::FormItem> items) {
        for (const forms::FormItem& item : items) {
            // Named items are fields whose contents vary with the data, so they are no fixed text.
            if (!item.name.empty()) continue;
            // Column 0 marks a centred item. 23 suits the 34-character title, (80 - 34) / 2 = 23,
            // but not a centred text of another length.
            const int col = item.column != 0 ? item.column : 23;
            for (int i = 0; i < static_cast<int>(item.templ.size()); ++i) {
                if (item.templ[i] == ' ') continue;
                EXPECT_EQ(t.prog.console.charat(item.row, col + i), item.templ[i]) << item.templ;
                EXPECT_EQ(t.pairat(item.row, col + i), item.type) << item.templ << " column " << col + i;
            }
        }
    }
    TestProgram t;
};

TEST_F(MainScreen, ShowsEveryFixedTextInItsColours) {
    expecttexts(forms::mainitems);
    expecttexts(forms::headeritems);
    EXPECT_EQ(t.textat(3, 23, 34), "* * *  TINY TAFEL Generator  * * *");  // centred in the box
}

TEST_F(MainScreen, DrawsTheTwoFramesTheHeaderBoxOverTheFullScreenBox) {
    // framechars runs top left, top edge, top right, left, right, bottom left, bottom edge, bottom
    // right. The header box, in pair 10, spans rows 13 to 24 and columns 43 to 79. Both boxes have
    // a corner at (24,79), and pair 10 there shows that the header box lies on top.
    const std::string& f = t.prog.block.framechars;
    const struct {
        int row, col;
        char frame;
        int pair;
    } cells[] = {
        {1, 1, f[0], 11},  {1, 2, f[1], 11},   {1, 78, f[1], 11},  {1, 79, f[2], 11},
        {2, 1, f[3], 11},  {12, 79, f[4], 11}, {24, 1, f[5], 11},  {24, 42, f[6], 11},
        {13, 43, f[0], 10}, {13, 44, f[1], 10}, {13, 79, f[2], 10}, {14, 43, f[3], 10},
        {23, 79, f[4], 10}, {24, 43, f[5], 10}, {24, 60, f[6], 10}, {24, 79, f[7], 10},
    };
    for (const auto& c : cells) {
        // The cast keeps a frame byte above 127 from comparing as negative where char is signed.
        EXPECT_EQ(t.prog.console.charat(c.row, c.col), static_cast<unsigned char>(c.frame))
            << c.row << "," << c.col;
        EXPECT_EQ(t.pairat(c.row, c.col), c.pair) << c.row << "," << c.col;
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.prog.console.charat(row, 80), ' ');
}

TEST_F(MainScreen, ShowsTheFileNamesPrinterParametersAndCounts) {
    const struct {
        int row, col;
        std::string text;
        int pair;
    } fields[] = {
        {6, 19, "DEMO.NAM      ", 8}, {7, 19, "DEMO.MSC      ", 8}, {8, 19, "DEMO.IDX      ", 8},
        {9, 19, "DEMO.REL      ", 8}, {10, 19, "DEMO.SEL      ", 8}, {11, 19, "DEMO.TT       ", 8},
        {6, 54, "LPT1:", 8},           {6, 70, "1", 9},              {7, 53, " 80", 9},
        {7, 66, " 66", 9},             {8, 53, " 0", 9},             {8, 66, "  0", 9},
        {9, 63, "    0", 4},           {9, 72, "    0", 4},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(t.textat(f.row, f.col, static_cast<int>(f.text.size())), f.text);
        // Trailing blanks are checked too, because the padding of a short name carries the field's
        // colours.
        for (int c = f.col; c < f.col + static_cast<int>(f.text.size()); ++c) {
            EXPECT_EQ(t.pairat(f.row, c), f.pair) << f.text;
        }
    }
}

TEST_F(MainScreen, ShowsTheHeaderInformationInItsFields) {
    t.prog.header.NAME = "Ann Example" + std::string(18, ' ');
    t.prog.header.PHONE = "(555)123-4567";
    // The mark lands in column 48 + 30 = 78, the last before the frame, and shows that the text is
    // not cut short.
    t.prog.header.REM3 = std::string(30, ' ') + "!";
    settings::showheader(t.prog);
    EXPECT_EQ(t.textat(15, 50, 29), t.prog.header.NAME);
    EXPECT_EQ(t.textat(19, 51, 13), "(555)123-4567");
    EXPECT_EQ(t.textat(23, 48, 31), t.prog.header.REM3);
    EXPECT_EQ(t.pairat(15, 50), 7);
    EXPECT_EQ(t.pairat(19, 51), 9);
}

TEST_F(MainScreen, FileNamesAreShownWhole) {
    // Two characters longer than the 14-column field, so it reaches columns 33 and 34; the short
    // name below is padded to column 32.
    t.prog.block.fname[fnames::kNameFile] = "FAMILYTREE.NAME1";  // 16 characters
    t.prog.block.fname[fnames::kMiscFile] = "A.M";
    shell::drawmain(t.prog);
    EXPECT_EQ(t.textat(6, 19, 16), "FAMILYTREE.NAME1");
    EXPECT_EQ(t.pairat(6, 34), 8);
    EXPECT_EQ(t.textat(7, 19, 14), "A.M           ");
    EXPECT_EQ(t.pairat(7, 32), 8);
}

TEST_F(MainScreen, ANumberTooWideForItsPictureSpillsOverAfterAPercentSign) {
    t.prog.printer.psetup = 12;
    t.prog.printer.foffset = -7;
    settings::showprinter(t.prog);
    EXPECT_EQ(t.textat(6, 70, 3), "%12");
    EXPECT_EQ(t.textat(8, 66, 3), " -7");
}

TEST(Picture, RightAlignsOrOverflows) {
    // The sign counts towards the width: -5 fits two places, -10 needs three and gets the percent
    // sign. An overflowing number keeps its digits, so the result is longer than the width.
    const struct {
        int value, width;
        const char* shown;
    } cases[] = {
        {5, 1, "5"},      {10, 1, "%10"},   {80, 3, " 80"},    {999, 3, "999"}, {1000, 3, "%1000"},
        {0, 2, " 0"},     {-5, 2, "-5"},    {-10, 2, "%-10"},  {-99, 3, "-99"}, {32767, 5, "32767"},
        {-32768, 5, "%-32768"},
    };
    for (const auto& c : cases) EXPECT_EQ(picture(c.value, c.width), c.shown) << c.value;
}

TEST_F(MainScreen, MarksTheChosenExportBase) {
    const struct {
        int base, row, col;
        char letter;
    } marks[] = {{1, 10, 40, 'A'}, {2, 10, 52, 'B'}, {3, 11, 40, 'C'}};
    for (const auto& m : marks) {
        // A new program for each base, so the mark of the base before cannot be counted.
        TestProgram u;
        shell::startup(u.prog);
        u.prog.sel.exportbase = m.base;
        u.prog.sel.slctcnt = 12;
        u.prog.sel.filecnt = 345;
        database::showbase(u.prog, u.prog.sel);
        EXPECT_EQ(u.textat(9, 62, 16), "(   12 of   345)");
        EXPECT_EQ(u.prog.console.charat(m.row, m.col), m.letter);
        EXPECT_EQ(u.pairat(m.row, m.col), 5) << m.letter;
        int marked = 0;
        for (int row = 10; row <= 11; ++row) {
            for (int col = 40; col <= 64; ++col) marked += u.pairat(row, col) == 5;
        }
        EXPECT_EQ(marked, 1) << m.letter;

        // markbase paints in the pair in force, so a second call under pair 1 removes the mark.
        forms::colorpair(u.prog, 1);
        database::markbase(u.prog, u.prog.sel.exportbase);
        EXPECT_EQ(u.pairat(m.row, m.col), 1) << m.letter;
    }
    // With base 0 nothing may be marked, even with pair 5 in force. rowtext compares characters,
    // so the colour needs its own check.
    t.prog.sel.exportbase = 0;
    const std::string before = t.rowtext(10) + t.rowtext(11);
    forms::colorpair(t.prog, 5);
    database::markbase(t.prog, t.prog.sel.exportbase);
    EXPECT_EQ(t.rowtext(10) + t.rowtext(11), before);
    EXPECT_EQ(t.pairat(10, 40), 1);
}

}  // namespace
}  // namespace ttafel
