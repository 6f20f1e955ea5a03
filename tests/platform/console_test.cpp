/*
 * Checks the Console by moving its 1-based cursor, printing, and reading single cells back, with
 * row 25 treated apart from the scrolling rows above it.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

namespace ttafel::platform {
namespace {

std::string row(const Console& c, int r) {
    std::string s;
    for (int col = 1; col <= kColumns; ++col) s += static_cast<char>(c.charat(r, col));
    return s;
}

TEST(Console, WritesInTheSelectedColoursWithoutWrapping) {
    Console c;
    c.color(14, 1);
    // Three columns are left from 78 to 80, so "ABC" is shown and "DE" is dropped, not carried to
    // row 4.
    c.locate(3, 78);
    c.print("ABCDE");
    EXPECT_EQ(row(c, 3).substr(77), "ABC");
    EXPECT_EQ(c.charat(4, 1), ' ');
    EXPECT_EQ(c.attrat(3, 78), attrof(14, 1));
    EXPECT_EQ(c.cursorrow(), 3);
}

TEST(Console, CarriageReturnScrollsRowsOneTo24Only) {
    Console c;
    c.locate(25, 1);
    c.print("status");
    c.locate(1, 1);
    c.print("first");
    c.locate(2, 1);
    c.print("second");
    c.locate(24, 5);
    c.carriagereturn();
    EXPECT_EQ(row(c, 1).substr(0, 6), "second");
    EXPECT_EQ(row(c, 24), std::string(80, ' '));
    EXPECT_EQ(row(c, 25).substr(0, 6), "status");
    EXPECT_EQ(c.cursorrow(), 24);
    EXPECT_EQ(c.cursorcol(), 1);
    c.locate(10, 9);
    c.carriagereturn();
    EXPECT_EQ(c.cursorrow(), 11);
    // On row 25 a carriage return neither scrolls nor moves down.
    c.locate(25, 9);
    c.carriagereturn();
    EXPECT_EQ(c.cursorrow(), 25);
    EXPECT_EQ(row(c, 25).substr(0, 6), "status");
}

}  // namespace
}  // namespace ttafel::platform
