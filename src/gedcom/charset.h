#pragma once
// Character sets of GEDCOM files: what a file claims and what its bytes show.
// Their texts go into code page 437 through platform::tocp437.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/lines.h"
#include "platform/charsets.h"

namespace ttafel::gedcom {

using platform::Charset;

// The set as GEDCOM files name it.
std::string_view gedcomname(Charset charset);

// The set a CHAR value names (in capitals: UTF-8, ANSEL, ANSI, IBMPC and the
// other names files give them), if it is known.
std::optional<Charset> charsetnamed(std::string_view value);
// What --charset says of a value that names no set it takes.
std::string charsetusage(std::string_view given);

// What a file says of its character set: a byte order mark, UTF-16, or the
// header's CHAR line (and GEDC.VERS: version 7 files are UTF-8).
struct CharsetClaim {
    std::optional<Charset> charset;  // none: no CHAR line, or one that names no known set
    std::string name;                // the CHAR value as written, for messages
    bool certain = false;            // a byte order mark, UTF-16 or version 7: the bytes need no check
};

// The claim of the file whose first record, the header, is `head`, read by
// `reader`. A CHAR line that contradicts a certain claim is added to `warnings`.
CharsetClaim readcharsetclaim(const std::vector<GedcomLine>& head, const GedcomReader& reader,
                              std::vector<std::string>& warnings);

// What the bytes of a file's texts show: how many characters above 127 are
// well-formed UTF-8 and how many sequences are not.
struct TextBytes {
    int utf8 = 0;
    int notutf8 = 0;
    int firstnotutf8line = 0;  // the line whose value holds the first sequence that is not
    void add(std::string_view text, int line);
    // What the texts after these show.
    void add(const TextBytes& later);
};

// The charset to read the texts in: the claim, unless the texts' bytes
// contradict it (files often say one thing and hold another) or there is no
// claim. UTF-8 stays UTF-8 when most of its sequences are well-formed; the
// others are then read as "?". Every guess or correction is added to `warnings`.
Charset choosecharset(const CharsetClaim& claim, const TextBytes& bytes,
                      std::vector<std::string>& warnings);

// The set a file was read in, as the summary names it: the charset, or the
// UTF-16 the file was turned from.
std::string_view charsetname(Charset charset, Encoding encoding);

}  // namespace ttafel::gedcom
