#include "matching/text_decoding.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace ttafel::matching {

namespace {

using platform::appendutf8;
using platform::decodeutf8;

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

Charset guesscharset(std::string_view line) {
    if (platform::validutf8(line)) return Charset::Utf8;
    // Code page 437 keeps its accented letters at 128-165, where Latin-1 has
    // only control codes and signs; Latin-1 keeps them at 192-255, where the
    // code page has box drawing and mathematics.
    int cp437letters = 0;
    int latin1letters = 0;
    for (const char c : line) {
        // Where char is signed, a byte such as 0xE9 would be negative and miss both ranges without
        // the cast.
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x80 && b <= 0xA5) ++cp437letters;
        if (b >= 0xC0) ++latin1letters;
    }
    // A tie stays with code page 437: bytes 0x81 and 0xE9 count one each, and 1 > 1 is false.
    // Bytes 0xA6-0xBF count for neither.
    return latin1letters > cp437letters ? Charset::Latin1 : Charset::Cp437;
}

std::string toutf8(std::string_view text, Charset charset) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto b = static_cast<std::uint8_t>(text[0]);
        if (b < 0x80) {
            out += text[0];
            text.remove_prefix(1);
            continue;
        }
        switch (charset) {
            case Charset::Utf8: {
                const platform::Utf8Char d = decodeutf8(text);
                appendutf8(out, d.length ? d.ch : kReplacement);
                text.remove_prefix(d.length ? d.length : 1);
                continue;
            }
            case Charset::Latin1: appendutf8(out, b); break;
            // A file is only judged Ascii, Cp437, Latin1 or Utf8.
            case Charset::Ascii:
            case Charset::Ansi:
            case Charset::Ansel:
            case Charset::Cp437: appendutf8(out, platform::cp437tounicode(b)); break;
        }
        text.remove_prefix(1);
    }
    return out;
}

}  // namespace ttafel::matching
