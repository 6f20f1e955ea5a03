/*
 * Rewrites text for a terminal, a CSV field or a JSON string. printable and jsonstring go through
 * it by decoded UTF-8 characters, and by one byte where decoding fails, so they always move
 * forward; csvfield looks at single bytes.
 */
#include "commands/text_forms.h"

#include <cstdio>

#include "platform/utf8.h"

namespace ttafel::commands {

namespace {

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

std::string hexform(const char* format, unsigned value) {
    // The longest form made here, as <U+009F>, has 8 characters, so it fits with its ending null.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const platform::Utf8Char d = platform::decodeutf8(text);
        if (d.length == 0) {
            out += hexform("\\x%02X", static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        if (d.ch < 0x20 || d.ch == kDelete) {
            out += '^';
            // Flipping this one bit serves both cases: 0x07 becomes 0x47, G, and 0x7F becomes
            // 0x3F, the question mark.
            out += static_cast<char>(d.ch ^ 0x40);
        } else if (d.ch >= kFirstC1 && d.ch <= kLastC1) {
            out += hexform("<U+%04X>", static_cast<unsigned>(d.ch));
        } else {
            out.append(text.substr(0, d.length));
        }
        text.remove_prefix(d.length);
    }
    return out;
}

std::string csvfield(std::string_view text) {
    // Empty text is tested first, since front() and back() need a character; it stays unquoted.
    // The text a"b comes out as "a""b".
    bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    for (const char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string jsonstring(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const platform::Utf8Char d = platform::decodeutf8(text);
        if (d.length == 0) {
            // Each undecodable byte gets its own replacement character, so two in a row give two.
            platform::appendutf8(out, 0xFFFD);
            text.remove_prefix(1);
            continue;
        }
        switch (d.ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (d.ch < 0x20) {
                    out += hexform("\\u%04x", static_cast<unsigned>(d.ch));
                } else {
                    out.append(text.substr(0, d.length));
                }
        }
        text.remove_prefix(d.length);
    }
    return out + "\"";
}

}  // namespace ttafel::commands
