/*
 * Lower-cases UTF-8 text by ranges of code points and splits it into a sorted set of folded words.
 * foldedwords() cuts the raw bytes first and passes each run to foldcase(), which decodes, maps
 * through lower() and encodes one character at a time. No state is kept between calls.
 */
#include "collection/folding.h"

#include <algorithm>

#include "platform/utf8.h"

namespace ttafel::collection {

namespace {

char32_t lower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // U+00D7 is the multiplication sign
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs capital, small; from U+0139 to U+0148 and U+0179 to U+017E
        // the capital is the odd one of each pair.
        if (c == 0x130) return U'i';
        if (c == 0x178) return 0xFF;
        const bool oddcapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // Without this test the parity rule below would turn U+0138, which is even, into U+0139.
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return oddcapitals ? (c % 2 == 1 ? c + 1 : c) : (c % 2 == 0 ? c + 1 : c);
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

bool wordbyte(char c) {
    // Lead and continuation bytes are all 0x80 or more, so a cut never falls inside a character.
    return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string foldcase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const platform::Utf8Char c = platform::decodeutf8(utf8);
        if (c.length == 0) {  // not UTF-8: the byte as it is
            out += utf8.front();
            utf8.remove_prefix(1);
            continue;
        }
        platform::appendutf8(out, lower(c.ch));
        utf8.remove_prefix(c.length);
    }
    return out;
}

std::vector<std::string> foldedwords(std::string_view utf8) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The index runs one past the last byte, so that a word ending with the text is pushed too.
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
        if (i < utf8.size() && wordbyte(utf8[i])) continue;
        if (i > start) words.push_back(foldcase(utf8.substr(start, i - start)));
        start = i + 1;
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

}  // namespace ttafel::collection
