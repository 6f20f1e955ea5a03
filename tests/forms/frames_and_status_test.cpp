/*
 * Draws frames, clears their insides and writes the status line on a test console, then reads
 * characters and colour pairs back cell by cell. Screen fills the console before each test, and
 * untouched tells whether a cell still has its '#' in pair 3, so a write outside a routine's area
 * shows. drawframe, statusmessage and clearstatus write in the pair last set by colorpair, so the
 * order of those calls matters. The last test leaves the screen aside and checks the error tone
 * and the codes that waitkey gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "forms/frames.h"
#include "forms/status_line.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

// A screen full of '#' in pair 3, so that every cell a routine writes shows.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        forms::colorpair(t.prog, 3);
        for (int row = 1; row <= 25; ++row) {
            t.prog.console.locate(row, 1);
            t.prog.console.print(std::string(80, '#'));
        }
    }
    bool untouched(int row, int col) const {
        return t.prog.console.charat(row, col) == '#' && t.pairat(row, col) == 3;
    }
    TestProgram t;
};

TEST_F(Screen, TheHeaderBoxFrameOverwritesTheFullScreenFrame) {
    forms::colorpair(t.prog, 11);
    forms::drawframe(t.prog, forms::kFullScreenBox);
    forms::colorpair(t.prog, 10);
    forms::drawframe(t.prog, forms::kHeaderBox);
    const std::string& f = t.prog.block.framechars;
    // The box spans columns 43 to 79, 37 cells: a corner, 35 line characters and a corner.
    // framechars holds the top row's pieces at 0 to 2 and the bottom row's at 5 to 7.
    EXPECT_EQ(t.textat(13, 43, 37), f[0] + std::string(35, f[1]) + f[2]);
    EXPECT_EQ(t.textat(24, 43, 37), f[5] + std::string(35, f[6]) + f[7]);
    for (int col = 43; col <= 79; ++col) EXPECT_EQ(t.pairat(24, col), 10) << col;
    EXPECT_EQ(t.pairat(24, 42), 11);
    EXPECT_EQ(t.pairat(13, 79), 10);
    // Row 12 is just above the header box, so its column 79 still shows the full-screen frame's
    // side.
    EXPECT_EQ(t.pairat(12, 79), 11);
    EXPECT_TRUE(untouched(14, 44));  // the inside is left alone
    EXPECT_TRUE(untouched(12, 44));
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(untouched(row, 80));
    EXPECT_FALSE(t.prog.console.cursorvisible());
}

TEST_F(Screen, ClearframeBlanksOnlyTheInside) {
    forms::clearframe(t.prog, forms::kFullScreenBox);
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const bool inside = row >= 2 && row <= 23 && col >= 2 && col <= 78;
            if (inside) {
                EXPECT_EQ(t.prog.console.charat(row, col), ' ');
                // Pair 3 is still current here, so clearframe chooses pair 1 itself.
                EXPECT_EQ(t.pairat(row, col), 1);
            } else {
                EXPECT_TRUE(untouched(row, col)) << row << "," << col;
            }
        }
    }
}

TEST_F(Screen, StatusMessagesReplaceTheLineUpToColumn78) {
    forms::colorpair(t.prog, 1);
    forms::statusmessage(t.prog, {30, "Processing..."});
    // 29 blanks, 13 characters of message and 36 blanks make the 78 columns of the line.
    EXPECT_EQ(t.statusline(), std::string(29, ' ') + "Processing..." + std::string(36, ' '));
    EXPECT_EQ(t.pairat(25, 1), 1);
    EXPECT_TRUE(untouched(25, 79));
    EXPECT_TRUE(untouched(25, 80));
    EXPECT_TRUE(untouched(24, 1));

    forms::statusmessage(t.prog, 70, "a message too long for the line");
    // Columns 70 to 78 have room for nine characters; the rest is cut, not wrapped.
    EXPECT_EQ(t.textat(25, 70, 9), "a message");
    EXPECT_TRUE(untouched(25, 79));

    forms::colorpair(t.prog, 11);
    forms::clearstatus(t.prog);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_EQ(t.pairat(25, 78), 11);
    EXPECT_TRUE(untouched(25, 79));
}

TEST(ErrorTone, SoundsTheBlocksToneAndWaitkeyGivesTheFirstCode) {
    TestProgram t;
    t.prog.block.tonefreq = 440;
    t.prog.block.tonedur = 5;
    forms::errortone(t.prog);
    ASSERT_EQ(t.tone.sounds.size(), 1u);
    EXPECT_EQ(t.tone.sounds[0].freq, 440);
    EXPECT_EQ(t.tone.sounds[0].ticks, 5);

    t.typekeys({"y", "F1", "Esc"});
    EXPECT_EQ(forms::waitkey(t.prog), 'y');
    // An extended key such as F1 gives 0, and its second code is not left behind: the next call
    // already gives Esc.
    EXPECT_EQ(forms::waitkey(t.prog), 0);
    EXPECT_EQ(forms::waitkey(t.prog), 27);
}

}  // namespace
}  // namespace ttafel
