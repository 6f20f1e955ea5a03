/*
 * Formats numbers and dates as text of set widths and pads or cuts strings to a width, with no
 * state kept between calls.
 */
#include "platform/text.h"

#include <algorithm>

namespace ttafel {

// The pieces overwrite fixed places in eleven blanks, each replaced by a text of its own length,
// so the length never changes: year 812 with mmdd 305 gives " 5 Mar  812".
std::string makedate(int year, int mmdd) {
    std::string date(11, ' ');
    if (year == 0 && mmdd == 0) return date;
    int month = mmdd / 100;
    int day = mmdd % 100;
    if (month > 12 || month < 0) month = 0;
    if (day > 0) date.replace(0, 2, rightaligned(std::to_string(day), 2));
    date.replace(3, 3, monthname[month]);
    if (year > 0 && year < 9999) date.replace(7, 4, rightaligned(std::to_string(year), 4));
    return date;
}

std::string picture(int value, int width) {
    const std::string digits = std::to_string(value);
    // Compared as int, so a negative width also ends here and never reaches the unsigned
    // subtraction below. In width 3, -5 gives " -5" and 1234 gives "%1234".
    if (static_cast<int>(digits.size()) > width) return "%" + digits;
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

std::string numtext(int n) { return std::to_string(n < 0 ? -n : n); }

std::string yeartext(int year) {
    // Written digit by digit: the report writes two for every line.
    int rest = year < 0 ? -year : year;
    std::string text(4, '0');
    // Fills from the right and stops after four digits, so 12345 gives "2345".
    for (int i = 3; i >= 0; --i, rest /= 10) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    return text;
}

std::string numberout(int n) {
    std::string text(1, n < 0 ? '-' : ' ');
    text += numtext(n);
    text += ' ';
    return text;
}

std::string upchar(std::string_view s) {
    if (s.empty()) return {};
    char c = s[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return std::string(1, c);
}

bool isprintableascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isprintableascii(c); });
}

std::string fitted(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string rightaligned(std::string_view text, std::size_t width, char pad) {
    // Keeps the tail, unlike fitted, which keeps the head.
    if (text.size() >= width) return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), pad) + std::string(text);
}

}  // namespace ttafel
