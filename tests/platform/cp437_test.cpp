/*
 * Checks that the code page 437 table and its reverse agree for bytes 1 to 255, and spot-checks
 * known characters.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace ttafel::platform {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
    std::set<char32_t> glyphs;
    // Byte 0 is left out because it shows as a blank, the glyph of byte 32, and would fail the
    // uniqueness check.
    for (int b = 1; b < 256; ++b) {
        char32_t g = cp437tounicode(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(glyphs.insert(g).second) << "byte " << b << " repeats a glyph";
        auto back = unicodetocp437(g);
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(cp437tounicode(0), U' ');
}

TEST(Cp437, KnownGlyphs) {
    EXPECT_EQ(cp437tounicode(0xC9), U'\u2554');  // double-line corner
    EXPECT_EQ(cp437tounicode(130), U'\u00E9');   // é
    EXPECT_EQ(cp437tounicode(154), U'\u00DC');   // Ü
    EXPECT_EQ(cp437tounicode(1), U'\u263A');
    EXPECT_EQ(cp437tounicode('A'), U'A');
    // A character outside the code page gives no value instead of a substitute.
    EXPECT_FALSE(unicodetocp437(U'\u4E2D').has_value());
}

}  // namespace
}  // namespace ttafel::platform
