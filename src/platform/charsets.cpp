#include "platform/charsets.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/letter_tables.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace ttafel::platform {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 where the code page leaves a byte undefined.
constexpr std::array<char32_t, 32> kAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ANSEL bytes 0xA0-0xFF. 0 = undefined; 0xE0-0xFE are combining marks, written
// before the letter they belong to.
constexpr std::array<char32_t, 96> kAnsel = {
    // 0xA0: Ł Ø Đ Þ Æ Œ ʹ · ♭ ® ± Ơ Ư ʼ
    0, 0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9, 0x00B7, 0x266D, 0x00AE, 0x00B1,
    0x01A0, 0x01AF, 0x02BC, 0,
    // 0xB0: ʻ ł ø đ þ æ œ ʺ ı £ ð
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA, 0x0131, 0x00A3, 0x00F0, 0,
    0x01A1, 0x01B0, 0x25A1, 0x25A0,
    // 0xC0: ° ℓ ℗ © ♯ ¿ ¡ ß €, then the midline e and o and es zet
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF, 0x20AC, 0, 0, 0, 0, 0x0065,
    0x006F, 0x00DF,
    // 0xD0: undefined
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xE0: marks above the letter (EB, EC: the halves of a ligature over two letters)
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030C, 0x030A, 0xFE20,
    0xFE21, 0x0315, 0x030B, 0x0310,
    // 0xF0: marks below (FA, FB: the halves of a double tilde; FC overlay; FE above)
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326, 0x031C, 0x032E, 0xFE22, 0xFE23,
    0x0338, 0, 0x0313, 0};

bool isanselmark(std::uint8_t b) {
    return b >= 0xE0 && b != 0xFD && b != 0xFF;
}
bool isanselbelow(std::uint8_t b) {
    return b >= 0xF0 && b <= 0xF9;
}
bool isanseloverlay(std::uint8_t b) {
    return b == 0xFC;
}

bool iscombining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

// Collects characters and writes them in code page 437, composing each
// letter with the combining marks that follow it first.
class Cp437Writer {
  public:
    Cp437Writer(std::string& out, int& losses) : out_(out), losses_(losses) {}

    void put(char32_t c) {
        if (iscombining(c)) {
            if (pending_) {
                if (auto composed = composeletter(pending_, c)) pending_ = *composed;
            }
            return;  // a mark with no letter, or one no letter takes, is dropped
        }
        flush();
        pending_ = c;
    }

    void lost() {
        flush();
        out_ += '?';
        ++losses_;
    }

    void flush() {
        if (pending_) write(pending_);
        pending_ = 0;
    }

  private:
    void write(char32_t c) {
        if (c == '\t' || c == '\n' || c == '\r' || c == 0xA0) {
            out_ += ' ';
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // controls carry no text
        } else if (c < 0x7F) {
            out_ += static_cast<char>(c);
        } else if (auto b = unicodetocp437(c); b && *b >= 0x80) {
            out_ += static_cast<char>(*b);
        } else if (auto text = nearestcp437(c)) {
            out_ += *text;
        } else {
            out_ += '?';
            ++losses_;
        }
    }

    std::string& out_;
    int& losses_;
    char32_t pending_ = 0;
};

void decodeutf8text(std::string_view s, Cp437Writer& w) {
    for (std::size_t i = 0; i < s.size();) {
        const platform::Utf8Char d = decodeutf8(s.substr(i));
        if (d.length != 0) {
            w.put(d.ch);
            i += d.length;
        } else {
            w.lost();
            i += notutf8length(s.substr(i));
        }
    }
}

void decodelatin1(std::string_view s, Cp437Writer& w) {
    for (char ch : s) w.put(static_cast<std::uint8_t>(ch));
}

void decodeansi(std::string_view s, Cp437Writer& w) {
    for (char ch : s) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b >= 0x80 && b < 0xA0) {
            if (kAnsiHigh[b - 0x80]) {
                w.put(kAnsiHigh[b - 0x80]);
            } else {
                w.lost();
            }
        } else {
            w.put(b);
        }
    }
}

void decodecp437(std::string_view s, Cp437Writer& w) {
    for (char ch : s) {
        auto b = static_cast<std::uint8_t>(ch);
        w.put(b < 0x80 ? char32_t{b} : cp437tounicode(b));
    }
}

// ANSEL marks come before their letter, top to bottom; Unicode wants the
// letter first, then the marks nearest to it: those below in the order
// stored, those above from the lowest up, an overlay last.
void decodeansel(std::string_view s, Cp437Writer& w) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t marks = i;
        while (i < s.size() && isanselmark(static_cast<std::uint8_t>(s[i]))) ++i;
        std::string_view stored = s.substr(marks, i - marks);
        if (i == s.size()) break;  // marks at the end of the text have no letter
        auto b = static_cast<std::uint8_t>(s[i++]);
        if (b == 0x88 || b == 0x89 || b == 0x8D || b == 0x8E) continue;  // sort and joiner controls
        char32_t letter = b < 0x80 ? char32_t{b} : b >= 0xA0 ? kAnsel[b - 0xA0] : 0;
        if (letter == 0) {
            w.lost();
            continue;
        }
        w.put(letter);
        if (letter == ' ') continue;  // a mark before a blank has nothing to sit on
        auto mark = [](char m) { return kAnsel[static_cast<std::uint8_t>(m) - 0xA0]; };
        for (char m : stored)
            if (isanselbelow(static_cast<std::uint8_t>(m))) w.put(mark(m));
        for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
            auto mb = static_cast<std::uint8_t>(*it);
            if (!isanselbelow(mb) && !isanseloverlay(mb)) w.put(mark(*it));
        }
        for (char m : stored)
            if (isanseloverlay(static_cast<std::uint8_t>(m))) w.put(mark(m));
    }
}

}  // namespace

std::string_view charsetname(Charset charset) {
    switch (charset) {
        case Charset::Ascii:
            return "ASCII";
        case Charset::Utf8:
            return "UTF-8";
        case Charset::Cp437:
            return "code page 437";
        case Charset::Latin1:
            return "Latin-1";
        case Charset::Ansi:
            return "Windows-1252";
        case Charset::Ansel:
            return "ANSEL";
    }
    return "";
}

std::string tocp437(std::string_view bytes, Charset charset, int& losses) {
    if (isprintableascii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    Cp437Writer writer(out, losses);
    switch (charset) {
        case Charset::Utf8:
            decodeutf8text(bytes, writer);
            break;
        case Charset::Ansel:
            decodeansel(bytes, writer);
            break;
        case Charset::Ansi:
            decodeansi(bytes, writer);
            break;
        case Charset::Latin1:
            decodelatin1(bytes, writer);
            break;
        case Charset::Ascii:
        case Charset::Cp437:
            decodecp437(bytes, writer);
            break;
    }
    writer.flush();
    return out;
}

}  // namespace ttafel::platform
