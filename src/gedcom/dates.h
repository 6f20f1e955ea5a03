#pragma once
// Years from GEDCOM date values.
#include <cstdint>
#include <string_view>

namespace ttafel::gedcom {

// The year a date value gives a birth: the year of the date itself, of the
// date after ABT, CAL, EST, BEF, AFT or INT, the earlier year of BET ... AND
// (and EITHER ... OR), the start of FROM ... TO or the end of TO alone. Dual
// years count from 1 January (1699/00 gives 1700), French republican and
// Hebrew years are turned into the common era. A date with no year (12 MAY,
// a phrase in parentheses, an empty value), a year before the common era and
// a year of a calendar or epoch of an extension (_ROMAN 754) give 0. So does a
// year above kLargestYear, which also sets `toolarge`.
std::int16_t yearofdate(std::string_view value, bool* toolarge = nullptr);

// The largest birth year kept: four digits, as the reports show years.
inline constexpr int kLargestYear = 9999;

}  // namespace ttafel::gedcom
