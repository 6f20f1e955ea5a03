/*
 * Decodes URL-encoded text. urlencodedpairs cuts its input at '&', then at the first '=', and
 * hands the two sides to urldecode. Cutting comes before decoding, so a "%26" inside a value
 * becomes '&' without ending the pair.
 */
#include "platform/url_encoding.h"

#include <algorithm>

namespace ttafel {

namespace {

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string urldecode(std::string_view text, bool plusisblank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusisblank) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexdigit(text[i + 1]) >= 0 && hexdigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the byte 'A'; the loop then skips both digits.
            out += static_cast<char>(hexdigit(text[i + 1]) * 16 + hexdigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> urlencodedpairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('&'), text.size());
        const std::string_view pair = text.substr(0, end);
        // The last pair has no '&' after it, so the cut is held to the text's size.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (pair.empty()) continue;
        const std::size_t equals = std::min(pair.find('='), pair.size());
        pairs.emplace_back(urldecode(pair.substr(0, equals)), urldecode(pair.substr(std::min(equals + 1, pair.size()))));
    }
    return pairs;
}

}  // namespace ttafel
