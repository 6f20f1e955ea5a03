/*
 * Encodes text for two places, HTML and URLs. The HTML side walks the text character by character
 * as UTF-8, so its output is valid UTF-8 whatever bytes come in; the URL side works byte by byte
 * and needs no decoding.
 */
#include "web/html.h"

#include <algorithm>

#include "platform/utf8.h"

namespace ttafel::web {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Controls, C0 and C1 and DEL, other than tab and the line ends.
bool control(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string escapehtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const platform::Utf8Char c = platform::decodeutf8(text);
        if (c.length == 0) {
            out += kReplacement;
            // Skips the undecodable bytes under one replacement character, and at least one byte,
            // so that the loop always moves on.
            text.remove_prefix(std::max<std::size_t>(1, platform::notutf8length(text)));
            continue;
        }
        switch (c.ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // An ordinary character is copied as its original bytes.
            default: out += control(c.ch) ? kReplacement : text.substr(0, c.length);
        }
        text.remove_prefix(c.length);
    }
    return out;
}

TextBuffer& operator<<(TextBuffer& out, Html text) { return out << std::string_view(escapehtml(text.text)); }

std::string urlencode(std::string_view text) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and shift to a wrong index
        // into kHex. As unsigned, 0xC3 gives %C3; a blank gives %20, not a plus sign.
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

}  // namespace ttafel::web
