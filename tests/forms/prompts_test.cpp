/*
 * Runs the numeric prompt on the status line with typed keys and checks the screen, the value
 * returned and the key that ended the edit. Keys must be queued with typekeys before ask is
 * called, because the prompt reads them until one ends it. The prompt returns the field's text as
 * a number, or nothing on Esc, and leaves the ending key in form.exitkey. The last two tests call
 * the conversions directly: text to double, then double to a whole number.
 */
#include "forms/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

// The text has 43 characters, so from column 17 it ends at 59 and the four-cell field takes
// columns 60 to 63.
constexpr forms::Message kQuestion{17, "Enter Maximum Number of Surnames to Record:"};
constexpr int kFieldColumn = 60;  // right after the question

class NumericPrompt : public ::testing::Test {
protected:
    void SetUp() override { shell::startup(t.prog); }
    std::optional<double> ask(int value) { return forms::numericprompt(t.prog, kQuestion, value); }
    TestProgram t;
};

TEST_F(NumericPrompt, ShowsTheQuestionAndTheValueRightAligned) {
    std::string shown;
    // The line is copied while the prompt waits for a key, so the check sees what the user sees
    // before answering.
    t.keyboard.onwait = [&] { shown = t.textat(25, 1, 63); };
    t.typekeys({"Enter"});
    EXPECT_EQ(ask(1), 1.0);
    EXPECT_EQ(shown, std::string(16, ' ') + std::string(kQuestion.text) + "   1");
    EXPECT_EQ(t.pairat(25, 17), 1);
    for (int col = 60; col <= 63; ++col) EXPECT_EQ(t.pairat(25, col), 9);
    EXPECT_EQ(t.prog.form.exitkey, keys::kEnter);
    EXPECT_EQ(t.prog.console.attribute(), t.prog.normalattr);  // pair 1 again afterwards

    t.typekeys({"Enter"});
    ask(1000);
    EXPECT_EQ(t.textat(25, kFieldColumn, 4), "1000");
}

TEST_F(NumericPrompt, LeavesTheLineAfterTheFieldAlone) {
    forms::statusmessage(t.prog, 1, std::string(78, 'x'));
    t.typekeys({"Enter"});
    ask(5);
    // The field ends at column 63, so the 15 cells from 64 to 78 must keep their old text.
    EXPECT_EQ(t.textat(25, 64, 15), std::string(15, 'x'));
    EXPECT_EQ(t.prog.console.charat(25, 79), ' ');
}

// Every case starts with 300 in the field, shown as " 300" with the cursor on the first cell, and
// typing overwrites. So "9" makes "9300", and "25" makes "2500" until CtrlEnd clears the rest and
// leaves 25.
TEST_F(NumericPrompt, GivesTheTypedNumberOrNothingOnEsc) {
    struct Case {
        std::vector<std::string> keys;
        std::optional<double> value;
        int exitkey;
    } cases[] = {
        {{"25", "CtrlEnd", "Enter"}, 25, keys::kEnter},
        {{"12.7", "Enter"}, 12.7, keys::kEnter},
        {{"CtrlEnd", "Enter"}, 0, keys::kEnter},
        {{"9", "PgDn"}, 9300, keys::kPgDn},  // any extended key ends the edit and is taken
        {{"9", "Esc"}, std::nullopt, keys::kEsc},
        {{"12345"}, std::nullopt, keys::kEsc},  // keys used up: the keyboard answers Esc
    };
    for (const Case& c : cases) {
        // A new program for each case, so no unread key or exit key carries over.
        TestProgram u;
        shell::startup(u.prog);
        for (const std::string& k : c.keys) u.typekeys({k});
        EXPECT_EQ(forms::numericprompt(u.prog, kQuestion, 300), c.value) << c.keys[0];
        EXPECT_EQ(u.prog.form.exitkey, c.exitkey) << c.keys[0];
    }
}

TEST_F(NumericPrompt, AFifthDigitRunsOnToTheFieldsFirstCell) {
    t.typekeys({"12345", "Enter"});
    // The digits 1234 fill the field; the 5 then lands on the first cell, giving 5234, with the
    // cursor on the second.
    EXPECT_EQ(ask(0), 5234.0);
    EXPECT_EQ(t.textat(25, kFieldColumn, 4), "5234");
    EXPECT_EQ(t.prog.form.curcol, kFieldColumn + 1);
}

TEST_F(NumericPrompt, RefusesLettersInTheField) {
    t.typekeys({"4a2", "Enter"});
    // Typed over "1000": the 4 gives "4000", the letter sounds the tone without moving the cursor,
    // and the 2 gives "4200".
    EXPECT_EQ(ask(1000), 4200.0);
    EXPECT_EQ(t.tone.sounds.size(), 1u);
}

// Blanks are passed over, even between digits, and reading stops at the first character that
// cannot continue the number. Text with no number gives 0.
TEST(NumberFromText, ReadsTheFieldsText) {
    const std::pair<const char*, double> cases[] = {
        {"", 0},          {"    ", 0},        {"  42", 42},      {"4 2", 42},
        {"-5", -5},       {"+7", 7},          {" - 3", -3},      {"12.7", 12.7},
        {".5", 0.5},      {"5.", 5},          {"1.2.3", 1.2},    {"12-3", 12},
        {"3a4", 3},       {"-", 0},           {"+-5", 0},        {"(000)", 0},
        {"abc", 0},       {"007", 7},         {"99999", 99999},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(forms::numberfromtext(text), value) << text;
    // Too many digits must give a huge value of the right sign, not 0, while a fraction too small
    // to hold becomes 0.
    EXPECT_GT(forms::numberfromtext(std::string(400, '9')), 1e300);
    EXPECT_LT(forms::numberfromtext("-" + std::string(400, '9')), -1e300);
    EXPECT_EQ(forms::numberfromtext("0." + std::string(400, '0') + "1"), 0);
}

// Halves round away from zero, and both conversions clamp to -32768 to 32767. The clamp has to
// come before the cast, since converting 1e300 to int is undefined in C++.
TEST(NumberFromText, MadeWholeByRoundingOrTruncating) {
    const struct {
        double value;
        int rounded, truncated;
    } cases[] = {
        {2.5, 3, 2},       {-2.5, -3, -2},     {2.4999, 2, 2},      {12.7, 13, 12},
        {-12.7, -13, -12}, {0, 0, 0},          {99999, 32767, 32767}, {-99999, -32768, -32768},
        {1e300, 32767, 32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::roundednumber(c.value), c.rounded) << c.value;
        EXPECT_EQ(forms::truncatednumber(c.value), c.truncated) << c.value;
    }
}

}  // namespace
}  // namespace ttafel
