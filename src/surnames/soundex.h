#pragma once
#include <string>
#include <string_view>

namespace ttafel::surnames {

// Soundex digit of each letter A to Z.
inline constexpr std::string_view soundexdigits = "01230120022455012623010202";

// How the build and the report present a surname to soundex: blank-padded to
// sdxinput's width, of which the first kSurnameScan characters are examined.
inline constexpr int kSdxInputLength = 30;
inline constexpr int kSurnameScan = 22;

// The code of a surname with no letter.
inline constexpr std::string_view kNoLetterCode = "0000";

// The four-character Soundex code (sdxcode) of the first `sdxscan` characters
// of `sdxinput`: a capital letter and three digits, or "0000" without a letter.
// Letters with digit 0 do not separate equal digits; a repeated letter is
// skipped; after the first letter the code page's accented letters 130-162
// count as A; the first non-letter after the first letter ends the code.
std::string soundex(std::string_view sdxinput, int sdxscan);

// The code of a group's surname, coded as the build and the report code it.
std::string surnamesoundex(std::string_view surname);

// The numeric sort key of a code: letter number (A = 1) x 1000 + its three
// digits, so S530 gives 19530; keys sort in the order of the codes.
int soundexkey(std::string_view sdxcode);

}  // namespace ttafel::surnames
