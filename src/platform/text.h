#pragma once
// Texts and numbers as the program shows and stores them.
#include <cstdint>
#include <string>
#include <string_view>

namespace ttafel {

// Month names of dates; index 0 stands for an unknown month.
inline constexpr std::string_view monthname[13] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 11-character date "dd Mmm yyyy" from a year and month*100+day. An unknown
// day or year (0, or a year outside 1-9998) stays blank, an unknown month
// reads "???"; year and mmdd both 0 give eleven blanks.
std::string makedate(int year, int mmdd);

// `value` right-aligned in `width` columns, its minus sign taking one of them;
// a value that needs more columns is shown whole after a "%" (picture "###").
std::string picture(int value, int width);

// The decimal text of n without its sign position: 1000 -> "1000", -5 -> "5".
std::string numtext(int n);

// A year as four digits, zero-padded; of a longer number its last four: 812 -> "0812".
std::string yeartext(int year);

// The number as the usual number output writes it: a blank (or a minus sign),
// the digits, and a trailing blank: 56 -> " 56 ".
std::string numberout(int n);

// The first character of s in capitals if it is a letter a-z; empty s gives "".
std::string upchar(std::string_view s);

// A byte of printable ASCII, which every charset and code page 437 read alike.
inline bool isprintableascii(char c) { return c >= 0x20 && c < 0x7F; }
// A text of printable ASCII alone, which needs no conversion: most texts are.
bool isprintableascii(std::string_view text);

// `text` blank-padded or cut on the right to `width`.
std::string fitted(std::string_view text, std::size_t width);

// The last `width` characters of `text` padded on the left with `pad`
// ("right-aligned in width columns").
std::string rightaligned(std::string_view text, std::size_t width, char pad = ' ');

// Little-endian 16-bit integer at `p`.
inline std::int16_t getint16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline void putint16(std::uint8_t* p, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u & 0xFF);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace ttafel
