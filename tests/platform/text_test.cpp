/*
 * Checks the small text helpers for dates, numbers, padding and screen colours against fixed
 * results, mostly at the edges of their ranges.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace ttafel {
namespace {

TEST(MakeDate, FormatsDayMonthAndYearInElevenColumns) {
    struct Case {
        int year, mmdd;
        const char* expected;
    };
    // mmdd is the month times 100 plus the day: 105 is 5 January, and 1300 has no valid month and
    // a blank day. Years 0 and 9999 leave the year blank.
    const Case cases[] = {
        {1993, 105, " 5 Jan 1993"},  {1993, 1221, "21 Dec 1993"}, {1993, 1300, "   ??? 1993"},
        {0, 0, "           "},       {0, 101, " 1 Jan     "},   {9999, 101, " 1 Jan     "},
        {9998, 101, " 1 Jan 9998"},  {93, 1231, "31 Dec   93"},  {1993, 0, "   ??? 1993"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(makedate(c.year, c.mmdd), c.expected) << c.year << " " << c.mmdd;
    }
}

TEST(NumText, DropsTheSignPosition) {
    EXPECT_EQ(numtext(1000), "1000");
    EXPECT_EQ(numtext(5), "5");
    EXPECT_EQ(numtext(0), "0");
    EXPECT_EQ(numtext(-5), "5");
    // The lowest 16-bit value has no positive counterpart in 16 bits.
    EXPECT_EQ(numtext(-32768), "32768");
    EXPECT_EQ(numberout(56), " 56 ");
    EXPECT_EQ(numberout(-3), "-3 ");
}

TEST(UpChar, CapitalisesOnlyLettersAToZ) {
    EXPECT_EQ(upchar("y"), "Y");
    EXPECT_EQ(upchar("Yes"), "Y");
    EXPECT_EQ(upchar("1"), "1");
    EXPECT_EQ(upchar("\x81"), "\x81");
    EXPECT_EQ(upchar(""), "");
}

TEST(AttrOf, PacksForegroundBackgroundAndBlink) {
    EXPECT_EQ(platform::attrof(15, 1), 31);
    // A foreground of 16 or more means blinking: 20 is 16 + 4, giving 128 + 4. The background
    // counts 16 each.
    EXPECT_EQ(platform::attrof(20, 0), 132);
    EXPECT_EQ(platform::attrof(7, 0), 7);
    EXPECT_EQ(platform::attrof(31, 7), 255);
}

TEST(TextFitting, PadsCutsAndAlignsRight) {
    EXPECT_EQ(fitted("ABC", 5), "ABC  ");
    EXPECT_EQ(fitted("ABCDEF", 4), "ABCD");
    EXPECT_EQ(rightaligned("7", 4), "   7");
    EXPECT_EQ(rightaligned("12345", 4), "2345");
    EXPECT_EQ(rightaligned("5", 4, '0'), "0005");
}

TEST(YearText, FourDigitsWithLeadingZeros) {
    EXPECT_EQ(yeartext(850), "0850");
    EXPECT_EQ(yeartext(1993), "1993");
    EXPECT_EQ(yeartext(12345), "2345");
}

}  // namespace
}  // namespace ttafel
