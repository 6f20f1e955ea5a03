#pragma once
// The pages' one stylesheet and one script, served by the program itself.
#include <string_view>

namespace ttafel::web {

inline constexpr std::string_view kStylePath = "/style.css";
inline constexpr std::string_view kScriptPath = "/site.js";

std::string_view stylesheet();
// Makes the pages nicer and is never needed: every form works without it.
std::string_view script();

}  // namespace ttafel::web
