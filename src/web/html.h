#pragma once
// Text made safe for a page: every text from outside (a Tiny Tafel, a
// search term, a message, a form field) goes through here on its way into
// HTML, in an element's content or in a quoted attribute.
#include <string>
#include <string_view>

#include "platform/text_forms.h"

namespace ttafel::web {

// The text with & < > " ' as character references; bytes that are not
// UTF-8 and control characters other than tab and line ends become U+FFFD.
std::string escapehtml(std::string_view text);

// The same, for a TextBuffer to append: out << Html{text}.
struct Html {
    std::string_view text;
};
TextBuffer& operator<<(TextBuffer& out, Html text);

// A query parameter's value, or a path part, percent-encoded: every byte
// but letters, digits and - _ . ~
std::string urlencode(std::string_view text);

}  // namespace ttafel::web
