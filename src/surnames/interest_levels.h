#pragma once
#include <string_view>

namespace ttafel::surnames {

// Symbols of interest levels 0 to 3, as the surname table shows them and
// every Tiny Tafel line writes them after its years.
inline constexpr std::string_view interestchars = " .:*";

}  // namespace ttafel::surnames
