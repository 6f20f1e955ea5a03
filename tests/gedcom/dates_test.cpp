/*
 * Feeds date values to yearofdate and checks the one year it takes from each. A result of 0 means
 * that no year could be kept, and the toolarge flag tells a year above 9999 from a date that has
 * none. The first test covers valid and loosely written forms, the second the upper limit.
 */
#include "gedcom/dates.h"

#include <gtest/gtest.h>

namespace ttafel::gedcom {
namespace {

struct DateCase {
    const char* value;
    int year;
};

// A range gives the first year written, even when the two are reversed, or the other one if the
// first part has no year. A double year such as 1699/00 gives the later year, 1700. Hebrew years
// lose 3760, or 3761 for a month before January: 5784 gives 2024 in NSN but 2023 in TSH. French
// year 12 began in September 1803, so VEND falls in 1803 and FLOR in 1804.
TEST(GedcomDates, BirthYearOfEachDateForm) {
    const DateCase cases[] = {
        {"12 MAY 1850", 1850},
        {"MAY 1850", 1850},
        {"1850", 1850},
        {"850", 850},
        {"ABT 1850", 1850},
        {"CAL 1850", 1850},
        {"EST 1850", 1850},
        {"BEF 1850", 1850},
        {"AFT 1850", 1850},
        {"BET 1850 AND 1860", 1850},
        {"BET 1860 AND 1850", 1850},  // written the wrong way round
        {"bet 1904 and 1915", 1904},
        {"BET MAY 1850 AND 1860", 1850},
        {"FROM 1850 TO 1860", 1850},
        {"FROM 1850", 1850},
        {"TO 1860", 1860},
        {"FROM 12 MAY TO 1860", 1860},  // the start has no year
        {"INT 1850 (about the time of the war)", 1850},
        {"(before the war)", 0},
        {"12 MAY", 0},
        {"", 0},
        {"   ", 0},
        {"15 FEB 1699/00", 1700},
        {"30 JAN 1648/49", 1649},
        {"1648/9", 1649},
        {"1699/1700", 1700},
        {"44 B.C.", 0},
        {"44 BC", 0},
        {"44 (B.C.)", 0},
        {"44 BCE", 0},
        {"@#DJULIAN@ 1700", 1700},
        {"@#DGREGORIAN@ 3 MAR 1820", 1820},
        {"BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1710", 1700},
        {"@#DFRENCH R@ 3 FLOR 12", 1804},
        {"@#DFRENCH R@ 1 VEND 12", 1803},
        {"@#DHEBREW@ 1 NSN 5784", 2024},
        {"@#DHEBREW@ 1 TSH 5784", 2023},
        {"@#DROMAN@ 1850", 0},
        {"JULIAN 1670", 1670},
        {"FRENCH_R 3 FLOR 12", 1804},
        {"Abt. 1809", 1809},
        {"Bef. 26 May 1776", 1776},
        {"ca. 1760", 1760},
        {"c. 1760", 1760},
        {"Cal 1847", 1847},
        {"EST AFT 1731", 1731},
        {"27 June 1885", 1885},
        {"4 Sept 1790", 1790},
        {"19/08/1990", 1990},
        {"06/24/1873", 1873},
        {"7.4.2023", 2023},
        {"1986-07-05", 1986},
        {"BET 1850 - 1860", 1850},
        {"1850-1860", 1850},
        {"EITHER 1734 OR 1731", 1731},
        {"Bapt 18 Dec 1690", 1690},
        {"STILLBORN", 0},
        {"FROM JULIAN 1670 TO 1800", 1670},  // calendars as words
        {"HEBREW 5600", 1840},
        {"FRENCH_R 3 VEND 11", 1802},
        {"30 BCE", 0},
        {"_ROMAN 754", 0},  // calendars and epochs of extensions
        {"754 _AUC", 0},
        {"@#djulian@ 1700", 1700},  // escapes and phrases in any case
        {"@#DFRENCH R@ 3 flor 12", 1804},
        {"44 (b.c.)", 0},
    };
    for (const auto& c : cases) {
        bool toolarge = false;
        EXPECT_EQ(yearofdate(c.value, &toolarge), c.year) << "date \"" << c.value << "\"";
        // Checked for the yearless values as well, so that 0 alone is not reported as too large.
        EXPECT_FALSE(toolarge) << "date \"" << c.value << "\"";
    }
}

TEST(GedcomDates, AYearTooLargeToKeepIsTold) {
    // The longest values have more digits than an integer type holds, so the reading must notice
    // the limit before the number overflows, on either side of a slash.
    for (const char* value : {"10000", "12 MAY 12345", "99999999999999999999",
                              "99999999999999999999999999999999999999/9999999999999999999999999999991855"}) {
        bool toolarge = false;
        EXPECT_EQ(yearofdate(value, &toolarge), 0) << value;
        EXPECT_TRUE(toolarge) << value;
    }
    bool toolarge = false;
    // 9999 is the last year that is kept.
    EXPECT_EQ(yearofdate("9999", &toolarge), 9999);
    EXPECT_FALSE(toolarge);
}

}  // namespace
}  // namespace ttafel::gedcom
