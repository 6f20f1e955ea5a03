#include "tinytafel/report_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ttafel::tinytafel {
namespace {

TEST(ReportLine, FirstRunOfBlanks) {
    struct Case {
        std::string line;
        int from;
        int k;
        int column;
    };
    const std::vector<Case> cases = {
        {"SMITH   ", 1, 3, 6},    // right after the text
        {"VAN   DYKE", 1, 3, 4},  // inside it
        {"VAN  DYKE", 1, 3, 10},  // two blanks are no run of three: past the end
        {"AB  CD   EF", 1, 2, 3},
        {"AB  CD   EF", 3, 2, 3},
        {"AB  CD   EF", 4, 2, 7},  // the run must begin at `from` or later
        {"AB", 5, 3, 5},           // from past the end
        {"", 1, 3, 1},
        {"   X", 1, 3, 1},
        {"X", 0, 1, 2},  // from below 1 counts from 1
        {"XXXXXXXXXX XXXXX  X", 1, 2, 17},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstblankrun(c.line, c.from, c.k), c.column)
            << '"' << c.line << "\" from " << c.from << ", " << c.k << " blanks";
    }
}

}  // namespace
}  // namespace ttafel::tinytafel
