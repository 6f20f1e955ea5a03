#pragma once
#include <cstdint>
#include <optional>

namespace ttafel::platform {

// The glyph of a code page 437 byte (bytes 1-31 and 127 as their screen glyphs,
// byte 0 as a blank).
char32_t cp437tounicode(std::uint8_t byte);

// The code page 437 byte of a typed character, if the code page has it.
std::optional<std::uint8_t> unicodetocp437(char32_t ch);

}  // namespace ttafel::platform
