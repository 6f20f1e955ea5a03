#include "matching/text_decoding.h"

#include <cstdint>

#include "platform/cp437.h"

namespace ttafel::matching {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool validutf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char d = decodeutf8(text);
        if (d.length == 0) return false;
        text.remove_prefix(d.length);
    }
    return true;
}

}  // namespace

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
        return {0, 0};
    }
    if (text.size() < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        ch = (ch << 6) | (byte(i) & 0x3F);
    }
    if (ch < smallest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {0, 0};
    return {ch, length};
}

std::string_view charsetname(Charset charset) {
    switch (charset) {
        case Charset::Ascii: return "ASCII";
        case Charset::Cp437: return "code page 437";
        case Charset::Latin1: return "Latin-1";
        case Charset::Utf8: return "UTF-8";
    }
    return "";
}

Charset guesscharset(std::string_view line) {
    if (validutf8(line)) return Charset::Utf8;
    // Code page 437 keeps its accented letters at 128-165, where Latin-1 has
    // only control codes and signs; Latin-1 keeps them at 192-255, where the
    // code page has box drawing and mathematics.
    int cp437letters = 0;
    int latin1letters = 0;
    for (const char c : line) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x80 && b <= 0xA5) ++cp437letters;
        if (b >= 0xC0) ++latin1letters;
    }
    return latin1letters > cp437letters ? Charset::Latin1 : Charset::Cp437;
}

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
                const Utf8Char d = decodeutf8(text);
                appendutf8(out, d.length ? d.ch : kReplacement);
                text.remove_prefix(d.length ? d.length : 1);
                continue;
            }
            case Charset::Latin1: appendutf8(out, b); break;
            case Charset::Ascii:
            case Charset::Cp437: appendutf8(out, platform::cp437tounicode(b)); break;
        }
        text.remove_prefix(1);
    }
    return out;
}

std::string tocp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Char d = decodeutf8(utf8);
        if (d.length == 0) {
            out += '?';
            utf8.remove_prefix(1);
            continue;
        }
        if (d.ch < 0x80) {
            out += static_cast<char>(d.ch);
        } else {
            const auto byte = platform::unicodetocp437(d.ch);
            out += byte ? static_cast<char>(*byte) : '?';
        }
        utf8.remove_prefix(d.length);
    }
    return out;
}

}  // namespace ttafel::matching
