#include "surnames/soundex.h"

#include <gtest/gtest.h>

#include <string>

namespace ttafel::surnames {
namespace {

TEST(Soundex, CodesSurnamesAsTheReportShowsThem) {
    struct Case {
        std::string surname;
        const char* code;
        int key;  // 0: no key, the group is not recorded
    };
    const Case cases[] = {
        {"SMITH", "S530", 19530},
        {"smith", "S530", 19530},
        {"SCHMIDT", "S530", 19530},
        {"JACKSON", "J500", 10500},  // vowels do not separate equal digits
        {"TUTTLE", "T400", 20400},
        {"HONEYMAN", "H500", 8500},
        {"TYMCZAK", "T520", 20520},
        {"PFISTER", "P236", 16236},  // F has the first letter's digit
        {"LLOYD", "L300", 12300},
        {"ASHCRAFT", "A261", 1261},
        {"BOB", "B000", 2000},
        {"O'BRIEN", "O000", 15000},  // a non-letter after the first letter ends the code
        {"VAN DYKE", "V500", 22500},
        {"SMITH-JONES", "S530", 19530},
        {"  Lee", "L000", 12000},      // leading blanks skipped; e after e repeats
        {"M\x9aLLER", "M460", 13460},  // accented letter after the first counts as A
        {"\x90"
         "CLAIR",
         "C460", 3460},  // accented first character is no letter
        {"123", "0000", 0},
        {"", "0000", 0},
        {"                    ", "0000", 0},
        {"ABCDEFGHIJKLMNOPQRST", "A123", 1123},  // three digits end the code
        {"A", "A000", 1000},
        {"b", "B000", 2000},
        {"Aa", "A000", 1000},           // a after A repeats the letter
        {"S[MITH", "S000", 19000},      // 91-96 are no letters
        {"S{MITH", "S000", 19000},      // 123-127 too
        {"\x7fSMITH", "S530", 19530},   // ... and are skipped before the first letter
        {"\x82\xa2K", "K000", 11000},   // 130 and 162 before any letter: skipped
        {"K\x82\xa2L", "K400", 11400},  // after it: both count as A
        {"K\x81L", "K000", 11000},      // 129 is no letter
        {"K\xa3L", "K000", 11000},      // nor 163
        {"Z@", "Z000", 26000},          // 64 folds to letter number 0
    };
    for (const auto& c : cases) {
        const std::string code = surnamesoundex(c.surname);
        EXPECT_EQ(code, c.code) << c.surname;
        if (c.key != 0) {
            EXPECT_EQ(soundexkey(code), c.key) << c.surname;
        }
    }
}

TEST(Soundex, ExaminesOnlyTheScannedCharacters) {
    const std::string late = std::string(22, ' ') + "SMITH";
    EXPECT_EQ(soundex(late, kSurnameScan), "0000");
    EXPECT_EQ(soundex(late, 23), "S000");
    EXPECT_EQ(soundex(late, 30), "S530");
    EXPECT_EQ(soundex("SMITH", 0), "0000");
}

}  // namespace
}  // namespace ttafel::surnames
