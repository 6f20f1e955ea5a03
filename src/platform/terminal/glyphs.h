#pragma once
// How a code page 437 byte is shown on a terminal whose character set lacks
// its glyph (a locale that is not UTF-8): box drawings through the terminal's
// own line-drawing characters, everything else as one ASCII character.
#include <cstdint>

namespace ttafel::platform {

// The line-drawing character for a box or shade byte, by its name in the
// terminal's alternate character set ('l' top-left corner, 'q' horizontal
// line); 0 for any other byte.
char linedrawing(std::uint8_t byte);

// One printable ASCII character that stands for the byte's glyph: "é" as "e",
// "ß" as "s", a box corner as "+".
char asciistandin(std::uint8_t byte);

}  // namespace ttafel::platform
