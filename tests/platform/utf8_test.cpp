// UTF-8 sequences read and written.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace ttafel::platform {
namespace {

// Valid rows go both ways, bytes to character and back: c3 bc gives 3 * 64 + 60 = 252, U+00FC, and
// must be written as the same two bytes.
TEST(Utf8, ReadsValidSequencesAndRefusesTheRest) {
    const struct {
        std::string bytes;
        char32_t ch;
        std::size_t length;  // 0: invalid
    } cases[] = {
        {"A", U'A', 1},
        {"\xc3\xbc", U'\u00fc', 2},
        {"\xe2\x82\xac", U'\u20ac', 3},
        {"\xf0\x9f\x8c\xb3", U'\U0001F333', 4},
        {"\xc3", 0, 0},                  // cut short
        {"\xc3(", 0, 0},                 // not a continuation byte
        {"\xc0\xaf", 0, 0},              // overlong
        {"\xed\xa0\x80", 0, 0},          // a surrogate
        {"\xf4\x90\x80\x80", 0, 0},      // above U+10FFFF
        {"\xff", 0, 0},
    };
    for (const auto& c : cases) {
        const Utf8Char d = decodeutf8(c.bytes);
        EXPECT_EQ(d.length, c.length) << c.bytes;
        // An invalid row is judged by its length of 0 alone, as there is no character to compare
        // or write.
        if (c.length) {
            EXPECT_EQ(d.ch, c.ch);
            std::string again;
            appendutf8(again, d.ch);
            EXPECT_EQ(again, c.bytes);
        }
    }
    EXPECT_TRUE(validutf8("M\xc3\xbcller"));
    // A lone 0xfc is the Latin-1 letter and cannot begin a UTF-8 sequence.
    EXPECT_FALSE(validutf8("M\xfcller"));
}

}  // namespace
}  // namespace ttafel::platform
