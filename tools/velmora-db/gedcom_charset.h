#pragma once
// Character sets of GEDCOM files and the conversion of their texts to the
// suite's code page 437.
#include <string>
#include <string_view>
#include <vector>

namespace ttafel::dbtool {

enum class Charset {
    Utf8,   // also UTF-16 files, which are converted to UTF-8 first
    Ansel,  // combining marks stored before their letter
    Ansi,   // Windows-1252; also what ASCII files hold above 127
    Ibmpc,  // a DOS code page, taken as code page 437 byte for byte
};

std::string_view charsetname(Charset charset);

// Decides how the file's texts are encoded: a byte order mark first, then the
// header's CHAR line, then what the bytes themselves show when CHAR is missing
// or contradicted by them. Removes the byte order mark and turns a UTF-16 file
// into UTF-8, so that the lines can be read as bytes whatever the charset.
// Every guess or correction is added to `warnings`.
Charset preparecharset(std::string& file, std::vector<std::string>& warnings);

// True when `bytes` is well-formed UTF-8.
bool validutf8(std::string_view bytes);

// The text in code page 437. Letters the code page lacks become their nearest
// unaccented letter (Š -> S, Ø -> O, Œ -> OE); control characters are dropped,
// tabs and line breaks become blanks. Each character with no such form is
// written as "?" and counted in `losses`.
std::string tocp437(std::string_view bytes, Charset charset, int& losses);

}  // namespace ttafel::dbtool
