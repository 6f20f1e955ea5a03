#include "surnames/soundex.h"

#include <algorithm>

namespace ttafel::surnames {

namespace {

constexpr int kFirstAccented = 34;  // code page codes 130-162 after folding
constexpr int kLastAccented = 66;
constexpr int kLetterA = 1;

// Letter number 1-26 of a character, or anything outside 1-26 for a non-letter.
// Lower case folds onto capitals; once a letter has been coded, the code
// page's accented letters count as A.
int letternumber(unsigned char x, bool lettercoded) {
    int c = x - 64;
    if (c > 26) c -= 32;
    if (lettercoded && c >= kFirstAccented && c <= kLastAccented) c = kLetterA;
    return c;
}

bool isletter(int c) {
    return c >= 1 && c <= 26;
}

}  // namespace

std::string soundex(std::string_view sdxinput, int sdxscan) {
    std::string sdxcode(kNoLetterCode);
    std::size_t j = 0;  // position in sdxcode filled next, from 0
    int prevletter = 0;
    int prevdigit = 0;
    // Characters past the end of the input are blanks, which add nothing to
    // the code: the scan may stop at the end.
    const std::string_view scanned = sdxinput.substr(0, static_cast<std::size_t>(std::max(sdxscan, 0)));
    for (const char ch : scanned) {
        const int c = letternumber(static_cast<unsigned char>(ch), j > 0);
        if (!isletter(c)) {
            if (j == 0) continue;  // leading non-letters are skipped
            break;
        }
        if (c == prevletter) continue;
        prevletter = c;
        const int d = soundexdigits[c - 1] - '0';
        if (j == 0) {
            // The first letter's own digit is not written, but it still
            // suppresses a following letter with the same digit.
            sdxcode[0] = static_cast<char>(c + 64);
            prevdigit = d;
            j = 1;
            continue;
        }
        if (d == 0 || d == prevdigit) continue;
        sdxcode[j++] = static_cast<char>('0' + d);
        prevdigit = d;
        if (j == sdxcode.size()) break;
    }
    return sdxcode;
}

// The surname blank-padded to kSdxInputLength: soundex takes the characters
// past the end of its input as blanks and examines fewer than that, so the
// surname itself gives the same code without a padded copy.
static_assert(kSurnameScan <= kSdxInputLength);
std::string surnamesoundex(std::string_view surname) {
    return soundex(surname, kSurnameScan);
}

int soundexkey(std::string_view sdxcode) {
    return (sdxcode[0] - 64) * 1000 + (sdxcode[1] - '0') * 100 + (sdxcode[2] - '0') * 10 +
           (sdxcode[3] - '0');
}

}  // namespace ttafel::surnames
