#pragma once
// Texts from files, made safe for where they go: a terminal, a CSV field or a
// JSON string.
#include <string>
#include <string_view>

namespace ttafel::commands {

// The text as a terminal may show it: control characters in caret form (^G,
// ^[, ^?), the C1 controls as <U+0085>, bytes that are not UTF-8 as \xFF.
std::string printable(std::string_view text);

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote, a line end or leading or trailing blanks.
std::string csvfield(std::string_view text);

// A JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
std::string jsonstring(std::string_view text);

}  // namespace ttafel::commands
