#pragma once
#include <string>
#include <string_view>

#include "platform/charsets.h"

namespace ttafel::matching {

// The character sets Tiny Tafels come in: plain ASCII needs no decision; a
// file's other bytes are read as code page 437, Latin-1 or UTF-8.
using platform::Charset;

// The charset of a file, judged from its first line with bytes above 127:
// UTF-8 when that line is valid UTF-8; otherwise code page 437 unless the
// line's bytes are rather Latin-1 letters (192-255) than code page letters
// (128-165).
Charset guesscharset(std::string_view line);

// The text in UTF-8. Bytes below 128 are taken as they are, control bytes
// included; invalid UTF-8 sequences become U+FFFD.
std::string toutf8(std::string_view text, Charset charset);

}  // namespace ttafel::matching
