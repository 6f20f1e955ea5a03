#pragma once
#include <string_view>

namespace ttafel::forms {

// Month names of dates; index 0 stands for an unknown month.
inline constexpr std::string_view monthname[13] = {"???", "Jan", "Feb", "Mar", "Apr",
                                                   "May", "Jun", "Jul", "Aug", "Sep",
                                                   "Oct", "Nov", "Dec"};

}  // namespace ttafel::forms
