#pragma once
// Unicode facts the code page 437 conversion needs: which letter a letter with
// a combining mark makes, and the nearest code page 437 text of a character
// the code page lacks.
#include <optional>
#include <string_view>

namespace ttafel::platform {

// The precomposed letter for `base` followed by the combining `mark`
// (e + U+0301 -> é, ü + U+0304 -> ǖ), if Unicode has one.
std::optional<char32_t> composeletter(char32_t base, char32_t mark);

// The code page 437 text closest to `ch` (bytes of the code page), for
// characters outside it: the letter with marks removed from the outermost in
// until the code page has it (ǖ -> ü, Ő -> O), the compatibility form
// (ﬁ -> fi), or a chosen look-alike (Ø -> O, Œ -> OE, “ -> ").
std::optional<std::string_view> nearestcp437(char32_t ch);

}  // namespace ttafel::platform
