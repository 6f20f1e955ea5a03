#include "platform/terminal/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace ttafel::platform {
namespace {

TEST(Glyphs, EveryByteHasAPrintableAsciiStandIn) {
    for (int byte = 0; byte < 256; ++byte) {
        char c = asciistandin(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << byte;
    }
    // Letters keep their base letter; text stays itself.
    const std::string latin = "\x80\x81\x82\x8e\x94\x99\x9a\xa4\xa5\xe1";  // Ç ü é Ä ö Ö Ü ñ Ñ ß
    std::string shown;
    for (char c : latin) shown += asciistandin(static_cast<std::uint8_t>(c));
    EXPECT_EQ(shown, "CueAoOUnNs");
    EXPECT_EQ(asciistandin('A'), 'A');
    EXPECT_EQ(asciistandin(0), ' ');
}

TEST(Glyphs, EveryBoxDrawingHasALineDrawingCharacter) {
    // The default frame's double lines come out as the single ones.
    const std::string frame = "\xc9\xcd\xbb\xba\xc8\xbc\xda\xc4";
    std::string drawn;
    for (char c : frame) drawn += linedrawing(static_cast<std::uint8_t>(c));
    EXPECT_EQ(drawn, "lqkxmjlq");
    for (int byte = 0xB0; byte <= 0xDF; ++byte) {
        EXPECT_NE(linedrawing(static_cast<std::uint8_t>(byte)), 0) << "byte " << byte;
    }
    EXPECT_EQ(linedrawing('A'), 0);
    EXPECT_EQ(linedrawing(0x82), 0);
}

}  // namespace
}  // namespace ttafel::platform
