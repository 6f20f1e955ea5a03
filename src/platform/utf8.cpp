/*
 * Converts between UTF-8 bytes and code points. decodeutf8 does the checking, and validutf8 steps
 * through a text by the lengths it returns, stopping at a length of 0. notutf8length tells how far
 * to skip after such a failure, and appendutf8 goes the other way without checks.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace ttafel::platform {

// The text must not be empty: its first byte is read before any size check.
Utf8Char decodeutf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t ch;
    char32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, ch = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, ch = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, ch = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
        return {0, 0};
    }
    if (text.size() < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        ch = (ch << 6) | (byte(i) & 0x3F);
    }
    // C0 80 passes the bit tests but gives 0, below the smallest 0x80 for two bytes, so it is
    // refused.
    if (ch < smallest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {0, 0};
    return {ch, length};
}

bool validutf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char d = decodeutf8(text);
        if (d.length == 0) return false;
        text.remove_prefix(d.length);
    }
    return true;
}

std::size_t notutf8length(std::string_view text) {
    std::size_t length = 1;
    while (length < 4 && length < text.size() && (static_cast<std::uint8_t>(text[length]) & 0xC0) == 0x80) ++length;
    return length;
}

// U+20AC takes three bytes: E2, 82, AC.
void appendutf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

}  // namespace ttafel::platform
