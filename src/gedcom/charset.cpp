/*
 * Decides in which character set a GEDCOM file's texts are read. readcharsetclaim takes the
 * header's word for it, TextBytes counts what the texts' bytes look like, and choosecharset weighs
 * the one against the other. The counts must cover the texts before choosecharset runs, and the
 * warnings gathered on the way tell the user of doubts and corrections.
 */
#include "gedcom/charset.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "gedcom/lines.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace ttafel::gedcom {

std::string charsetusage(std::string_view given) {
    return "--charset takes UTF-8, ANSEL, ANSI or IBMPC, not " + std::string(given);
}

std::optional<Charset> charsetnamed(std::string_view value) {
    if (value == "UTF-8" || value == "UTF8" || value == "UNICODE") return Charset::Utf8;
    if (value == "ANSEL") return Charset::Ansel;
    if (value == "ASCII" || value == "ANSI" || value == "WINDOWS" || value == "IBM WINDOWS" ||
        value == "IBM_WINDOWS" || value == "CP1252" || value == "WINDOWS-1252" ||
        value == "ISO-8859-1" || value == "ISO8859-1" || value == "LATIN1")
        return Charset::Ansi;
    if (value == "IBMPC" || value == "IBM-PC" || value == "IBM DOS" || value == "MSDOS" ||
        value == "DOS" || value == "CP437")
        return Charset::Cp437;
    return std::nullopt;
}

std::string_view gedcomname(Charset charset) {
    switch (charset) {
        case Charset::Ansi: return "ANSI (Windows-1252)";
        case Charset::Cp437: return "IBMPC (code page 437)";
        default: return platform::charsetname(charset);
    }
}

std::string_view charsetname(Charset charset, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16le: return "UTF-16LE";
        case Encoding::Utf16be: return "UTF-16BE";
        case Encoding::Bytes: break;
    }
    return gedcomname(charset);
}

CharsetClaim readcharsetclaim(const std::vector<GedcomLine>& head, const GedcomReader& reader,
                              std::vector<std::string>& warnings) {
    std::string charvalue, version;
    auto trimmed = [](std::string_view v) {
        std::size_t first = v.find_first_not_of(" \t");
        if (first == std::string_view::npos) return std::string_view();
        return v.substr(first, v.find_last_not_of(" \t") - first + 1);
    };
    if (!head.empty()) {
        // Index 0 is the header line itself. Going on at a line's `end` skips the lines below it,
        // so only direct children are compared, and a CHAR deeper down is not taken for the
        // header's. With several CHAR lines the last one counts.
        for (int c = 1; c < head[0].end; c = head[c].end) {
            if (head[c].is("CHAR") || head[c].is("CHARACTER")) {
                charvalue = asciicapitals(trimmed(head[c].value));
            }
            if (!head[c].is("GEDC")) continue;
            for (int v = c + 1; v < head[c].end; v = head[v].end)
                if (head[v].is("VERS")) version = trimmed(head[v].value);
        }
    }
    CharsetClaim claim;
    claim.name = charvalue;
    // A version such as "7.0" settles the set by itself, while "5.5.1" leaves it to the CHAR line.
    // A missing CHAR line is no contradiction here and gives no warning.
    if (reader.byteordermark() || reader.encoding() != Encoding::Bytes || version.starts_with("7")) {
        auto named = charsetnamed(charvalue);
        if (!charvalue.empty() && named != Charset::Utf8) {
            warnings.push_back("the file is UTF-8 by its byte order mark or version but its CHAR line says " +
                               charvalue + "; read as UTF-8");
        }
        claim.charset = Charset::Utf8;
        claim.certain = true;
        return claim;
    }
    claim.charset = charsetnamed(charvalue);
    return claim;
}

void TextBytes::add(std::string_view text, int line) {
    // Bytes below 128 count for neither side, as they tell nothing about the set. A text in plain
    // ASCII leaves both counts at 0.
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<std::uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = platform::decodeutf8(text.substr(i)).length;
        if (length != 0) {
            ++utf8;
            i += length;
        } else {
            if (notutf8++ == 0) firstnotutf8line = line;
            i += platform::notutf8length(text.substr(i));
        }
    }
}

void TextBytes::add(const TextBytes& later) {
    // This test must come before the counts are added, while notutf8 still speaks for the earlier
    // texts alone. Parts therefore have to be added in file order for the line to be the first.
    if (notutf8 == 0) firstnotutf8line = later.firstnotutf8line;
    utf8 += later.utf8;
    notutf8 += later.notutf8;
}

Charset choosecharset(const CharsetClaim& claim, const TextBytes& bytes,
                      std::vector<std::string>& warnings) {
    auto readas = [](Charset c) { return "; read as " + std::string(gedcomname(c)); };
    // A few stray bytes in UTF-8 text (a file cut in the middle of a letter)
    // do not make it another set; the other sets hardly ever form UTF-8.
    const bool mostlyutf8 = bytes.utf8 > bytes.notutf8;
    Charset charset;
    if (claim.certain) {
        // A certain claim comes from readcharsetclaim with its charset filled in, so the optional
        // can be read without a test.
        charset = *claim.charset;
    } else if (claim.name.empty()) {
        charset = mostlyutf8 ? Charset::Utf8 : Charset::Ansel;
        warnings.push_back("the header has no CHAR line" + readas(charset));
    } else {
        // An unknown name starts as ANSI and can still be corrected to UTF-8 below, which then
        // adds a second warning.
        charset = claim.charset.value_or(Charset::Ansi);
        if (!claim.charset) warnings.push_back("character set " + claim.name + " is not known" + readas(charset));
        // A tie leaves the claim standing: with 3 good and 3 bad sequences a UTF-8 claim stays,
        // with 3 good and 4 bad it gives way to ANSI. In the other direction, an ANSI claim with 5
        // good and 1 bad becomes UTF-8.
        if (charset == Charset::Utf8 && bytes.notutf8 > bytes.utf8) {
            warnings.push_back("CHAR says " + claim.name + " but the file is not valid UTF-8" +
                               readas(Charset::Ansi));
            charset = Charset::Ansi;
        } else if (charset != Charset::Utf8 && mostlyutf8) {
            warnings.push_back("CHAR says " + claim.name + " but the file is UTF-8" + readas(Charset::Utf8));
            charset = Charset::Utf8;
        }
    }
    // This also covers certain claims, whose charset is never changed but whose bad sequences are
    // still reported.
    if (charset == Charset::Utf8 && bytes.notutf8 > 0) {
        const bool one = bytes.notutf8 == 1;
        warnings.push_back(std::to_string(bytes.notutf8) + (one ? " sequence" : " sequences") +
                           " of bytes that " + (one ? "is" : "are") + " not UTF-8, the first in line " +
                           std::to_string(bytes.firstnotutf8line) + ", read as \"?\"");
    }
    return charset;
}

}  // namespace ttafel::gedcom
