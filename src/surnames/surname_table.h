#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "surnames/interest_levels.h"

namespace ttafel::surnames {

// Bits of tflags.
namespace tflag {
inline constexpr int kDil = 3;           // interest level at the latest end
inline constexpr int kAil = 12;          // interest level at the earliest end
inline constexpr int kDilChanged = 16;   // changed on the browse screen, not written back
inline constexpr int kAilChanged = 32;
inline constexpr int kUndated = 64;      // no individual of the group has a year above 0
inline constexpr int kDeleted = 128;     // DFLAG: left out of the report
}  // namespace tflag

// Shown by the functions that need a built table when there is none.
inline constexpr platform::Message kTableEmpty{27, "Surname Table is Empty..."};

// One entry per surname group, in parallel arrays indexed 1 to NS.
struct SurnameTable {
    int NS = 0;
    std::vector<std::int16_t> earlyindiv;
    std::vector<std::int16_t> lateindiv;
    std::vector<std::int16_t> RCNT;
    std::vector<std::int16_t> tflags;
    std::vector<std::int16_t> sdxkey;
    std::vector<std::int16_t> seq;
    int curseq = 1;          // 1 seq holds table order, 2 Soundex order
    bool changespending = false;
    bool deltoggle = true;   // the next Alt+0 marks (true) or unmarks

    // Build parameters, kept from one build to the next.
    int maxsurnames = 1000;
    int minlevel = 0;
    int mingroup = 1;
};

}  // namespace ttafel::surnames
