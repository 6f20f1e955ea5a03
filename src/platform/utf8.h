#pragma once
// UTF-8, the encoding of texts on today's terminals and in today's files.
#include <cstddef>
#include <string>
#include <string_view>

namespace ttafel::platform {

// One UTF-8 sequence at the start of a text: the character and the bytes it
// takes; 0 bytes when the sequence is invalid (overlong forms, surrogates and
// characters above U+10FFFF included).
struct Utf8Char {
    char32_t ch;
    std::size_t length;
};
Utf8Char decodeutf8(std::string_view text);

bool validutf8(std::string_view text);

// The bytes of a sequence at the start of a text that is not UTF-8: its first
// byte and the continuation bytes after it, as many as a character has at most.
std::size_t notutf8length(std::string_view text);

// Appends the UTF-8 form of one character.
void appendutf8(std::string& out, char32_t ch);

}  // namespace ttafel::platform
