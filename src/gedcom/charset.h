#pragma once
// Character sets of GEDCOM files and the conversion of their texts to the
// suite's code page 437.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ttafel::gedcom {

enum class Charset {
    Utf8,   // also UTF-16 files, which are converted to UTF-8 first
    Ansel,  // combining marks stored before their letter
    Ansi,   // Windows-1252; also what ASCII files hold above 127
    Ibmpc,  // a DOS code page, taken as code page 437 byte for byte
};

std::string_view charsetname(Charset charset);

// What a file says of its character set: a byte order mark, or the header's
// CHAR line (and GEDC.VERS: version 7 files are UTF-8).
struct CharsetClaim {
    std::optional<Charset> charset;  // none: no CHAR line, or one that names no known set
    std::string name;                // the CHAR value as written, for messages
    bool certain = false;            // a byte order mark or version 7: the bytes need no check
};

// Reads the claim, removes a byte order mark and turns a UTF-16 file into
// UTF-8, so that the lines can be read as bytes whatever the charset.
CharsetClaim readcharsetclaim(std::string& file, std::vector<std::string>& warnings);

// What the bytes of a file's texts show.
struct TextBytes {
    bool nonascii = false;  // some byte above 127
    bool utf8 = true;       // every text well-formed UTF-8
    void add(std::string_view text);
};

// The charset to read the texts in: the claim, unless the texts' bytes
// contradict it (files often say one thing and hold another) or there is no
// claim. Every guess or correction is added to `warnings`.
Charset choosecharset(const CharsetClaim& claim, const TextBytes& bytes,
                      std::vector<std::string>& warnings);

// Appends the UTF-8 form of `c`.
void appendutf8(std::string& out, char32_t c);

// Decodes the UTF-8 character at `i` into `c` and moves `i` past it; false,
// with `i` unchanged, when it is not well-formed.
bool nextutf8(std::string_view s, std::size_t& i, char32_t& c);

// True when `bytes` is well-formed UTF-8.
bool validutf8(std::string_view bytes);

// The text in code page 437. Letters the code page lacks become their nearest
// unaccented letter (Š -> S, Ø -> O, Œ -> OE); control characters are dropped,
// tabs and line breaks become blanks. Each character with no such form is
// written as "?" and counted in `losses`.
std::string tocp437(std::string_view bytes, Charset charset, int& losses);

}  // namespace ttafel::gedcom
