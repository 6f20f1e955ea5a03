#include "platform/terminal/glyphs.h"

namespace ttafel::platform {

namespace {

// Stand-ins for bytes 0-31 (the screen glyphs of the control codes) and 128-255.
constexpr char kLowStandins[] = " oo******oo*****><|!PS-|^v><L-^v";
constexpr char kHighStandins[] =
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++#####" "asGpSsutFOOd8fen" "=+><||/~o..vn2# ";
static_assert(sizeof kLowStandins == 32 + 1 && sizeof kHighStandins == 128 + 1);

}  // namespace

char linedrawing(std::uint8_t byte) {
    // Terminals have single lines only: double and mixed lines are drawn single.
    switch (byte) {
        case 0xDA: case 0xD5: case 0xD6: case 0xC9: return 'l';  // top-left corners
        case 0xBF: case 0xB8: case 0xB7: case 0xBB: return 'k';
        case 0xC0: case 0xD4: case 0xD3: case 0xC8: return 'm';
        case 0xD9: case 0xBE: case 0xBD: case 0xBC: return 'j';
        case 0xC4: case 0xCD: return 'q';                         // horizontal lines
        case 0xB3: case 0xBA: return 'x';                         // vertical lines
        case 0xC3: case 0xC6: case 0xC7: case 0xCC: return 't';
        case 0xB4: case 0xB5: case 0xB6: case 0xB9: return 'u';
        case 0xC2: case 0xD1: case 0xD2: case 0xCB: return 'w';
        case 0xC1: case 0xCF: case 0xD0: case 0xCA: return 'v';
        case 0xC5: case 0xD8: case 0xD7: case 0xCE: return 'n';
        case 0xB0: return 'h';                                    // light shade
        case 0xB1: case 0xB2: return 'a';                         // medium and dark shade
        case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return '0';  // blocks
        default: return 0;
    }
}

char asciistandin(std::uint8_t byte) {
    if (byte < 0x20) return kLowStandins[byte];
    if (byte < 0x7F) return static_cast<char>(byte);
    if (byte == 0x7F) return '^';  // the house glyph
    return kHighStandins[byte - 0x80];
}

}  // namespace ttafel::platform
