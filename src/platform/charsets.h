#pragma once
// The character sets of texts that come from outside, and their conversion
// to the suite's code page 437.
#include <string>
#include <string_view>

namespace ttafel::platform {

enum class Charset {
    Ascii,   // no byte above 127 seen, so no set decided on; read as Cp437
    Utf8,    // also UTF-16 files, which the GEDCOM reader turns into UTF-8
    Cp437,   // the suite's own code page, byte for byte (IBMPC in GEDCOM files)
    Latin1,  // ISO-8859-1
    Ansi,    // Windows-1252
    Ansel,   // combining marks stored before their letter
};

std::string_view charsetname(Charset charset);

// The text in code page 437. Letters the code page lacks become their nearest
// unaccented letter (Š -> S, Ø -> O, Œ -> OE); control characters are dropped,
// tabs and line breaks become blanks. Each character with no such form, and
// in UTF-8 each sequence that is not UTF-8, is written as "?" and counted in
// `losses`.
std::string tocp437(std::string_view bytes, Charset charset, int& losses);

}  // namespace ttafel::platform
