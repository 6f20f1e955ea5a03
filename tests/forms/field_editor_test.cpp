/*
 * Runs the field editor on a simulated screen and keyboard and checks the text, the cursor, the
 * exit key and the tones for refused keys. Keys are queued first, because editwindow and editline
 * return only when the edit is over; then the window and the cursor go into the shared form state,
 * where the editor also leaves its results. The table of cases works on the main screen that
 * startup draws, while the PaintedFields tests colour cells directly to show that attributes alone
 * make a field.
 */
#include "forms/field_editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "forms/frames.h"
#include "platform/key_codes.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

// Rows and columns count from 1 and the edges belong to the window. The start cell is where the
// cursor stands before the first key.
struct Window {
    int top, bottom, left, right;
    int startrow, startcol;
};
// Six rows of one field each, 14 cells wide, so the sixth Enter comes back to the start.
constexpr Window kFileNames{6, 11, 19, 32, 6, 19};
// The cursor starts one column inside the left edge because pdest begins at 54, while the first
// fields of the rows below begin at 53.
constexpr Window kPrinter{6, 8, 53, 73, 6, 54};
constexpr Window kHeader{15, 23, 48, 78, 15, 50};

struct ExpectedText {
    int row, col;
    // Compared over exactly its own length, so trailing blanks count: "LT1: " also checks that Del
    // blanked the last cell.
    std::string text;
};

struct EditCase {
    const char* name;
    Window window;
    std::vector<std::string> keys;
    // An empty list leaves only the cursor, the exit key and the tones to check.
    std::vector<ExpectedText> screen;
    int currow, curcol;  // where the cursor ended
    // 27 throughout the table although no case queues Esc: an edit also ends with this code when
    // the keys run out.
    int exitkey;
    // One tone for each refused key, so 0 means that all were accepted.
    int tones;
};

// The printer window shows pdest "LPT1:", psetup 1, fwidth 80, flength 66,
// fmargin 0 and foffset 0 (the default block).
const EditCase kEditCases[] = {
    {"lower case becomes capitals and typing runs on into the next field", kPrinter,
     {"com1:"}, {{6, 54, "COM1:"}}, 6, 70, 27, 0},
    {"a numeric field refuses letters", kPrinter, {"Tab", "Tab", "A"}, {{7, 53, " 80"}}, 7, 53, 27, 1},
    {"a numeric field takes signs and the blank", kPrinter, {"Tab", "Tab", "-/ "}, {{7, 53, "-/ "}},
     7, 66, 27, 0},
    {"Backspace at the first cell is refused", kPrinter, {"Backspace"}, {{6, 54, "LPT1:"}}, 6, 54, 27, 1},
    {"Backspace only moves left", kPrinter, {"Right", "Right", "Backspace"}, {{6, 54, "LPT1:"}}, 6, 55,
     27, 0},
    {"the old cursor control codes move right and left", kPrinter, {"\x1c\x1c\x1d"}, {}, 6, 55, 27, 0},
    {"Right on the last cell is refused", kPrinter, {"Tab", "Right"}, {}, 6, 70, 27, 1},
    {"Left at the first cell is refused", kPrinter, {"Left"}, {}, 6, 54, 27, 1},
    {"control characters are refused", kPrinter, {"\x01"}, {{6, 54, "LPT1:"}}, 6, 54, 27, 1},
    {"Del closes up the rest of the field", kPrinter, {"Right", "Del"}, {{6, 54, "LT1: "}}, 6, 55, 27, 0},
    {"Del on the last cell blanks it", kPrinter, {"Right", "Right", "Right", "Right", "Del"},
     {{6, 54, "LPT1 "}}, 6, 58, 27, 0},
    {"Ctrl+End on the first cell blanks the whole field", kPrinter, {"CtrlEnd"}, {{6, 54, "     "}}, 6,
     54, 27, 0},
    {"Ctrl+End blanks from the cursor", kPrinter, {"Right", "Right", "CtrlEnd"}, {{6, 54, "LP   "}}, 6,
     56, 27, 0},
    {"End goes to the last field of the window", kPrinter, {"End"}, {}, 8, 66, 27, 0},
    {"Home goes to the first field of the window", kPrinter, {"End", "Home"}, {}, 6, 54, 27, 0},
    {"Shift+Tab from the first field wraps to the last", kPrinter, {"ShiftTab"}, {}, 8, 66, 27, 0},
    {"Shift+Tab lands on the first cell of the previous field", kPrinter, {"End", "ShiftTab"}, {}, 8, 53,
     27, 0},
    {"Tab from the last field wraps to the first", kPrinter, {"End", "Tab"}, {}, 6, 54, 27, 0},
    {"typing on the last field's last cell runs on to the first field", kPrinter,
     {"End", "123", "x"}, {{8, 66, "123"}, {6, 54, "XPT1:"}}, 6, 55, 27, 0},
    {"Enter moves to the field of the next row", kPrinter, {"Enter"}, {}, 7, 53, 27, 0},
    {"Enter on the last row goes back to the first field", kFileNames,
     {"Enter", "Enter", "Enter", "Enter", "Enter", "Enter"}, {}, 6, 19, 27, 0},
    {"file names are upper-case fields", kFileNames, {"Enter", "tree.msc"}, {{7, 19, "TREE.MSC      "}},
     7, 27, 27, 0},
    {"header fields take any character", kHeader, {"Ann b\x82"}, {{15, 50, "Ann b\x82"}}, 15, 56, 27, 0},
    {"the telephone number is a numeric field", kHeader, {"End", "ShiftTab", "ShiftTab", "ShiftTab",
     "ShiftTab", "ShiftTab", "1x"}, {{19, 51, "1000)000-0000"}}, 19, 52, 27, 1},
};

class FieldEditor : public ::testing::TestWithParam<EditCase> {};

// In the first case the five characters of "com1:" fill columns 54 to 58 as capitals and the
// cursor runs on to the next field at 70, with no tone. In the telephone case the 1 goes into
// column 51, the cursor moves to 52, and the x is refused there with one tone.
TEST_P(FieldEditor, EditsTheMainScreen) {
    const EditCase& c = GetParam();
    TestProgram t;
    shell::startup(t.prog);
    // A string that names a key, such as "Tab", is one key press; others are typed character by
    // character.
    for (const std::string& k : c.keys) t.typekeys({k});
    // A reference, so the checks below read what the editor left behind.
    auto& form = t.prog.form;
    form.wintop = c.window.top;
    form.winbottom = c.window.bottom;
    form.winleft = c.window.left;
    form.winright = c.window.right;
    form.currow = c.window.startrow;
    form.curcol = c.window.startcol;
    forms::editwindow(t.prog);
    for (const ExpectedText& e : c.screen) {
        EXPECT_EQ(t.textat(e.row, e.col, static_cast<int>(e.text.size())), e.text)
            << "at row " << e.row << ", column " << e.col;
    }
    EXPECT_EQ(form.currow, c.currow);
    EXPECT_EQ(form.curcol, c.curcol);
    EXPECT_EQ(form.exitkey, c.exitkey);
    EXPECT_EQ(static_cast<int>(t.tone.sounds.size()), c.tones);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditor, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             // Test names may not contain blanks or signs, so only letters and
                             // digits are kept: "Backspace only moves left" becomes
                             // Backspaceonlymovesleft. Two cases must still differ after this, as
                             // the framework rejects duplicate names.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can have.
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

TEST(FieldEditorExit, EveryOtherExtendedKeyEndsTheEditWithItsCode) {
    const std::vector<std::pair<std::string, int>> exits = {
        {"PgUp", keys::kPgUp}, {"PgDn", keys::kPgDn},   {"Up", keys::kUp},       {"Down", keys::kDown},
        {"F1", keys::kF1},     {"F5", keys::kF5},       {"F10", keys::kF10},     {"Ins", keys::kIns},
        {"Alt+Q", 16},         {"CtrlHome", keys::kCtrlHome}, {"CtrlPgDn", keys::kCtrlPgDn},
        {"Esc", keys::kEsc}};
    for (const auto& [key, code] : exits) {
        // A new program for each key, so that neither unread keys nor form state carry over.
        TestProgram t;
        shell::startup(t.prog);
        // Tab first moves from pdest to psetup, so the field values below come from the edit and
        // not from the starting cell. The x is the one key that must remain.
        t.typekeys({"Tab", key, "x"});
        auto& form = t.prog.form;
        form.wintop = 6, form.winbottom = 8, form.winleft = 53, form.winright = 73;
        form.currow = 6, form.curcol = 54;
        forms::editwindow(t.prog);
        EXPECT_EQ(form.exitkey, code) << key;
        EXPECT_EQ(t.keyboard.pending(), 1u) << key << ": the keys after it stay unread";
        // The field the cursor was in when the edit ended: psetup, for grabfield.
        EXPECT_EQ(form.currow, 6) << key;
        EXPECT_EQ(form.fldstart, 70) << key;
        EXPECT_EQ(form.fldlen, 1) << key;
    }
}

TEST(FieldEditorExit, EnterEndsAOneRowEdit) {
    TestProgram t;
    shell::startup(t.prog);
    t.typekeys({"lpt2", "Enter"});
    auto& form = t.prog.form;
    // Only the row and the side edges are set, since editline makes currow both the top and the
    // bottom of the window. Enter then has no next row to go to and ends the edit, unlike in the
    // larger windows above.
    form.currow = 6, form.winleft = 54, form.winright = 58;
    forms::editline(t.prog);
    EXPECT_EQ(form.exitkey, keys::kEnter);
    // Four characters were typed into five cells, so the old colon remains.
    EXPECT_EQ(t.textat(6, 54, 5), "LPT2:");
    EXPECT_EQ(form.wintop, 6);
    EXPECT_EQ(form.winbottom, 6);
}

// A screen of pair 1 with fields painted straight into the cells, as no form
// table has them: the editor sees only the attributes.
class PaintedFields : public ::testing::Test {
protected:
    // Startup is not run here, so the normal attribute is set by hand from pair 1. The pair is
    // chosen before the screen is cleared, so that the empty cells get the colours that count as
    // no field.
    void SetUp() override {
        t.prog.normalattr = platform::attrof(t.prog.block.fgcolor[1], t.prog.block.bgcolor[1]);
        forms::colorpair(t.prog, 1);
        t.prog.console.cls();
    }
    // The pair decides what the cells are to the editor: pair 9 makes a numeric field, pair 1 none
    // at all.
    void paint(int pair, int row, int col, std::string_view text) {
        forms::colorpair(t.prog, pair);
        t.prog.console.locate(row, col);
        t.prog.console.print(text);
    }
    // Queue the keys before calling this, as it comes back only after the edit has ended.
    void edit(int top, int bottom, int left, int right, int row, int col) {
        auto& form = t.prog.form;
        form.wintop = top, form.winbottom = bottom, form.winleft = left, form.winright = right;
        form.currow = row, form.curcol = col;
        forms::editwindow(t.prog);
    }
    TestProgram t;
};

TEST_F(PaintedFields, AdjacentRunsOfDifferentColoursAreSeparateFields) {
    paint(7, 3, 10, "abc");
    // The second run starts at column 13, right after the first ends at 12, so only the change of
    // attribute separates them.
    paint(9, 3, 13, "12");
    t.typekeys({"Tab", "x", "Tab"});
    edit(2, 4, 5, 20, 3, 10);
    EXPECT_EQ(t.textat(3, 10, 5), "abc12");  // x refused in the numeric run
    EXPECT_EQ(t.tone.sounds.size(), 1u);
    EXPECT_EQ(t.prog.form.curcol, 10);  // Tab from the second run wrapped to the first
}

TEST_F(PaintedFields, FieldsEndAtTheWindowEdge) {
    // Covers columns 10 to 15, but the window ends at 12, so the field is three cells long.
    paint(7, 3, 10, "abcdef");
    t.typekeys({"End"});
    edit(3, 3, 5, 12, 3, 10);
    EXPECT_EQ(t.prog.form.fldstart, 10);
    EXPECT_EQ(t.prog.form.fldend, 12);
}

TEST_F(PaintedFields, APairWithTheColoursOfPairNineIsNumeric) {
    // The colours must change before painting, because the cells take their attribute from the
    // block at that moment. Pair 4 then looks just like pair 9, and the editor refuses the A and
    // takes the 5.
    t.prog.block.fgcolor[4] = t.prog.block.fgcolor[9];
    t.prog.block.bgcolor[4] = t.prog.block.bgcolor[9];
    paint(4, 3, 10, "  ");
    t.typekeys({"A5"});
    edit(3, 3, 1, 40, 3, 10);
    EXPECT_EQ(t.textat(3, 10, 2), "5 ");
    EXPECT_EQ(t.tone.sounds.size(), 1u);
}

TEST_F(PaintedFields, APairWithTheColoursOfPairOneIsInvisible) {
    // Text in pair 3 now has the attribute of the empty screen, so "seen" is the only field and
    // Tab comes back to it.
    t.prog.block.fgcolor[3] = t.prog.block.fgcolor[1];
    t.prog.block.bgcolor[3] = t.prog.block.bgcolor[1];
    paint(3, 4, 10, "hidden");
    paint(7, 5, 10, "seen");
    t.typekeys({"Tab", "Tab"});
    edit(3, 6, 1, 40, 5, 10);
    EXPECT_EQ(t.prog.form.currow, 5);
    EXPECT_EQ(t.prog.form.curcol, 10);
}

TEST_F(PaintedFields, AWindowWithoutFieldCellsEndsAtOnce) {
    // Row 10 lies below the window's rows 2 to 4, so the search finds no field.
    paint(7, 10, 10, "outside");
    t.typekeys({"Tab", "x", "End"});
    edit(2, 4, 5, 20, 3, 10);
    EXPECT_EQ(t.prog.form.exitkey, keys::kEsc);
    // All three keys are still queued, so the exit code does not come from running out of keys.
    EXPECT_EQ(t.keyboard.pending(), 3u);
    EXPECT_EQ(t.rowtext(3), std::string(80, ' '));

    // The same holds for a one-row edit on a row without fields.
    t.prog.form.currow = 25, t.prog.form.winleft = 1, t.prog.form.winright = 10;
    forms::editline(t.prog);
    EXPECT_EQ(t.prog.form.exitkey, keys::kEsc);
}

TEST_F(PaintedFields, AWindowReachingPastTheScreenIsKeptOnIt) {
    // These are the last two cells of the screen. The bottom edge 30 is cut to 25 and the right
    // edge 90 to 80, and even a start on row 26 leads to this field.
    paint(7, 25, 79, "ab");
    t.typekeys({"Tab", "x", "y"});
    edit(20, 30, 70, 90, 26, 79);
    EXPECT_EQ(t.textat(25, 79, 2), "xy");
    EXPECT_EQ(t.prog.form.winbottom, 25);
    EXPECT_EQ(t.prog.form.winright, 80);
}

TEST_F(PaintedFields, BlinkingFieldsKeepTheirColours) {
    // Adding 16 to a foreground makes it blink, so the value is 30.
    t.prog.block.fgcolor[7] = 16 + 14;  // yellow, blinking
    paint(7, 3, 10, "ab");
    t.typekeys({"z"});
    edit(3, 3, 1, 40, 3, 10);
    // The typed cell must match its untouched neighbour; losing the blink would write 14 in place
    // of 30.
    EXPECT_EQ(t.prog.console.attrat(3, 10), t.prog.console.attrat(3, 11));
    EXPECT_EQ(t.prog.console.attrat(3, 10), platform::attrof(30, t.prog.block.bgcolor[7]));
    EXPECT_EQ(t.prog.form.fieldfg, 30);
}

}  // namespace
}  // namespace ttafel
