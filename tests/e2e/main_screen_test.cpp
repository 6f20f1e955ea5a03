// The main screen as the terminal shows it: every text in place and every
// item, field and frame in its colour pair.
#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>

#include "forms/form_tables.h"
#include "sessions.h"

namespace ttafel::e2e {
namespace {

class EndToEndMainScreenTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (IsSkipped()) return;
        startprogram();
        pane = terminal.capture();
    }

    PaneCapture pane;
};

std::string withouttrailingblanks(std::string line) {
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

const std::filesystem::path kSourceDir = TTAFEL_SOURCE_DIR;

// The picture of the main screen, which the README shows too.
std::string mainscreenpicture() { return readfile(kSourceDir / "tests/e2e/main_screen.txt"); }

TEST(EndToEndReadmeTest, ShowsThePictureOfTheMainScreen) {
    std::string picture = mainscreenpicture();
    picture.erase(picture.find_last_not_of('\n') + 1);  // the README leaves out the blank status line
    EXPECT_NE(readfile(kSourceDir / "README.md").find("```\n" + picture + "\n```\n"), std::string::npos)
        << "the README's picture differs from tests/e2e/main_screen.txt";
}

TEST_F(EndToEndMainScreenTest, ShowsEveryTextInItsPlace) {
    std::istringstream expected(mainscreenpicture());
    std::string line;
    for (int row = 1; row <= 25; ++row) {
        std::getline(expected, line);
        EXPECT_EQ(withouttrailingblanks(pane.rowtext(row)), line) << "row " << row;
    }
}

TEST_F(EndToEndMainScreenTest, EveryItemShowsInTheColourPairOfItsType) {
    // Items are drawn in table order, so a later item (the export base counts)
    // owns the cells it shares with an earlier one.
    int expected[26][81] = {};
    for (forms::FormStart table : {forms::start::mainwhole, forms::start::headerwhole}) {
        for (const forms::FormItem& item : std::span(table.first, table.count)) {
            int length = static_cast<int>(item.templ.size());
            int column = item.column != 0 ? item.column : (79 - length + 1) / 2;
            for (int col = column; col < column + length; ++col) expected[item.row][col] = item.type;
        }
    }
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            if (expected[row][col] != 0) {
                EXPECT_TRUE(inpair(pane, row, col, block, expected[row][col]));
            }
        }
    }
}

TEST_F(EndToEndMainScreenTest, TheFullScreenFrameIsInPair11AndTheHeaderBoxFrameInPair10) {
    for (int col = 1; col <= 79; ++col) EXPECT_TRUE(inpair(pane, 1, col, block, 11));
    for (int row = 2; row <= 24; ++row) EXPECT_TRUE(inpair(pane, row, 1, block, 11));
    for (int row = 2; row <= 12; ++row) EXPECT_TRUE(inpair(pane, row, 79, block, 11));
    for (int col = 2; col <= 42; ++col) EXPECT_TRUE(inpair(pane, 24, col, block, 11));
    for (int col = 43; col <= 79; ++col) {
        EXPECT_TRUE(inpair(pane, 13, col, block, 10));
        EXPECT_TRUE(inpair(pane, 24, col, block, 10));
    }
    for (int row = 14; row <= 23; ++row) {
        EXPECT_TRUE(inpair(pane, row, 43, block, 10));
        EXPECT_TRUE(inpair(pane, row, 79, block, 10));
    }
}

}  // namespace
}  // namespace ttafel::e2e
